#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// A QR code (encoded by libqrencode) dressed with fills and a logo, drawn with QPainter onto
// a QImage. Documents are plain values: copy one per thread and draw it anywhere.
namespace StyledQR {

enum class ErrorCorrection { L, M, Q, H };

struct GradientStop {
    double position = 0; // 0..1
    QColor color;
};

// How an area is painted. Points of a gradient are in the unit square of the area painted
// and colours blend in gamma-encoded sRGB; a picture covers that area (aspect-fill, centred).
class Fill {
public:
    enum class Kind { Solid, LinearGradient, Image };

    static Fill solid(const QColor& color);
    static Fill clear() { return solid(Qt::transparent); }
    static Fill image(const QImage& picture);
    // Fails when there are fewer than two stops, a position outside 0..1 or out of order,
    // an invalid colour, or start and end points that coincide or are not finite.
    static std::optional<Fill> linearGradient(std::vector<GradientStop> stops, QPointF start,
                                              QPointF end, QString* error = nullptr);
    static std::optional<Fill> linearGradient(const QColor& from, const QColor& to,
                                              QPointF start = {0, 0}, QPointF end = {1, 1},
                                              QString* error = nullptr);

    Kind kind() const { return kind_; }
    QColor color() const { return color_; }
    QImage picture() const { return picture_; }
    const std::vector<GradientStop>& stops() const { return stops_; }
    QPointF start() const { return start_; }
    QPointF end() const { return end_; }

    // Paints the rectangles with this fill laid over `area` (both in the painter's
    // coordinates).
    void paint(QPainter& painter, const std::vector<QRectF>& rects, const QRectF& area) const;

private:
    Kind kind_ = Kind::Solid;
    QColor color_ = Qt::black;
    QImage picture_;
    std::vector<GradientStop> stops_;
    QPointF start_, end_;
};

struct Logo {
    QImage picture;
    QPainterPath clipPath; // in the code's unit square (0..1 on both axes)
    double inset = 0;      // pixels between the clip path's bounds and the picture
    bool hidesModules = true;
};

class Document {
public:
    // Encodes `text` as UTF-8 (an ECI marks non-ASCII text as UTF-8). Fails, with a
    // description, when the text does not fit any QR version at that level.
    static std::optional<Document> create(const QString& text, ErrorCorrection level,
                                          QString* error = nullptr);

    int version() const { return version_; }
    int moduleCount() const { return size_; }
    ErrorCorrection errorCorrection() const { return level_; }
    bool isDark(int x, int y) const;

    // Defaults: white background, black dark modules, eyes drawn with the dark-module fill,
    // no logo, a quiet zone of 2 modules. Modules, eyes and pupils are plain squares.
    void setBackground(const Fill& fill) { background_ = fill; }
    void setDarkModuleFill(const Fill& fill) { darkFill_ = fill; }
    // Outer rings and pupils of the three eyes; none gives back the dark-module fill.
    void setEyeFill(std::optional<Fill> fill) { eyeFill_ = std::move(fill); }
    // A logo that hides modules takes away codewords. A small code (version 1 holds a
    // six-digit number) loses too many of them to its centre, so such a document is
    // re-encoded at `kMinVersionUnderLogo` or above, where the loss spreads over several
    // error-correction blocks.
    void setLogo(std::optional<Logo> logo);
    static constexpr int kMinVersionUnderLogo = 4;
    void clearLogo() { logo_.reset(); }
    void setQuietZone(int modules) { quietZone_ = std::max(0, modules); }

    const Fill& background() const { return background_; }
    const Fill& darkModuleFill() const { return darkFill_; }
    const std::optional<Logo>& logo() const { return logo_; }
    int quietZone() const { return quietZone_; }

    // The code square (quiet zone included) is centred in the picture and as large as its
    // shorter side allows; the background covers the whole picture. Fails when a module
    // would be smaller than one pixel.
    std::optional<QImage> render(QSize size, QString* error = nullptr) const;

private:
    Document() = default;
    static std::optional<Document> encode(const QByteArray& utf8, ErrorCorrection level,
                                          QString* error, int minVersion);
    void adoptModules(const Document& other);

    QByteArray text_; // as encoded, for a larger version

    int version_ = 0;
    int size_ = 0;
    ErrorCorrection level_ = ErrorCorrection::H;
    std::shared_ptr<const std::vector<bool>> modules_; // row-major, true = dark

    Fill background_ = Fill::solid(Qt::white);
    Fill darkFill_ = Fill::solid(Qt::black);
    std::optional<Fill> eyeFill_;
    std::optional<Logo> logo_;
    int quietZone_ = 2;
};

QString errorCorrectionName(ErrorCorrection level);

} // namespace StyledQR
