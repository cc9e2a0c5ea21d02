#include "components/StyledQR.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <exception>
#include <qrcodegen.hpp>

namespace StyledQR {

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

qrcodegen::QrCode::Ecc toEcc(ErrorCorrection level) {
    switch (level) {
    case ErrorCorrection::L:
        return qrcodegen::QrCode::Ecc::LOW;
    case ErrorCorrection::M:
        return qrcodegen::QrCode::Ecc::MEDIUM;
    case ErrorCorrection::Q:
        return qrcodegen::QrCode::Ecc::QUARTILE;
    case ErrorCorrection::H:
        break;
    }
    return qrcodegen::QrCode::Ecc::HIGH;
}

// A picture laid over `area` so that it covers it, centred, without distortion.
QRectF coverRect(const QSizeF& picture, const QRectF& area) {
    const double scale = std::max(area.width() / picture.width(), area.height() / picture.height());
    QSizeF size = picture * scale;
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF fitRect(const QSizeF& picture, const QRectF& area) {
    const double scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    QSizeF size = picture * scale;
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// The pixel grid of a drawn code. Module edges fall on whole pixels so that neighbouring
// modules meet without seams; modules differ by at most one pixel in size.
class Grid {
public:
    Grid(QSize picture, int modules, int quietZone)
        : modules_(modules), quietZone_(quietZone), total_(modules + 2 * quietZone),
          side_(std::min(picture.width(), picture.height())),
          origin_((picture.width() - side_) / 2, (picture.height() - side_) / 2) {}

    int side() const { return side_; }
    int total() const { return total_; }

    // Rectangle of modules [x0, x1) × [y0, y1) in code coordinates (quiet zone excluded).
    QRectF span(int x0, int y0, int x1, int y1) const {
        return QRectF(QPointF(edge(origin_.x(), x0), edge(origin_.y(), y0)),
                      QPointF(edge(origin_.x(), x1), edge(origin_.y(), y1)));
    }
    QRectF codeArea() const { return span(0, 0, modules_, modules_); }

private:
    double edge(int origin, int index) const {
        return origin + std::round(double(index + quietZone_) * side_ / total_);
    }

    int modules_, quietZone_, total_, side_;
    QPoint origin_;
};

QPainterPath eyeRing(const QRectF& outer, const QRectF& inner) {
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(outer);
    ring.addRect(inner);
    return ring;
}

QPainterPath square(const QRectF& r) {
    QPainterPath path;
    path.addRect(r);
    return path;
}

} // namespace

// ---- Fill --------------------------------------------------------------------------------

Fill Fill::solid(const QColor& color) {
    Fill fill;
    fill.kind_ = Kind::Solid;
    fill.color_ = color.isValid() ? color : QColor(Qt::black);
    return fill;
}

Fill Fill::image(const QImage& picture) {
    Fill fill;
    fill.kind_ = Kind::Image;
    fill.picture_ = picture;
    return fill;
}

std::optional<Fill> Fill::linearGradient(std::vector<GradientStop> stops, QPointF start,
                                         QPointF end, QString* error) {
    if (stops.size() < 2) {
        setError(error, QStringLiteral("A gradient needs at least two colour stops"));
        return std::nullopt;
    }
    for (size_t i = 0; i < stops.size(); ++i) {
        const GradientStop& stop = stops[i];
        if (!stop.color.isValid()) {
            setError(error, QStringLiteral("Gradient stop %1 has no valid colour").arg(i));
            return std::nullopt;
        }
        if (!(stop.position >= 0 && stop.position <= 1) ||
            (i > 0 && stop.position < stops[i - 1].position)) {
            setError(error, QStringLiteral("Gradient stop %1 is at %2; stops must rise from 0 to 1")
                                .arg(i)
                                .arg(stop.position));
            return std::nullopt;
        }
    }
    const bool finite = std::isfinite(start.x()) && std::isfinite(start.y()) &&
                        std::isfinite(end.x()) && std::isfinite(end.y());
    if (!finite || start == end) {
        setError(error, QStringLiteral("A gradient needs two distinct, finite end points"));
        return std::nullopt;
    }
    Fill fill;
    fill.kind_ = Kind::LinearGradient;
    fill.start_ = start;
    fill.end_ = end;
    fill.stops_ = std::move(stops);
    fill.color_ = fill.stops_.front().color;
    return fill;
}

std::optional<Fill> Fill::linearGradient(const QColor& from, const QColor& to, QPointF start,
                                         QPointF end, QString* error) {
    return linearGradient({{0, from}, {1, to}}, start, end, error);
}

void Fill::paint(QPainter& painter, const QPainterPath& shape, const QRectF& area) const {
    switch (kind_) {
    case Kind::Solid:
        if (color_.alpha() > 0)
            painter.fillPath(shape, color_);
        return;
    case Kind::LinearGradient: {
        auto at = [&](QPointF unit) {
            return QPointF(area.left() + unit.x() * area.width(),
                           area.top() + unit.y() * area.height());
        };
        QLinearGradient gradient(at(start_), at(end_));
        for (const GradientStop& stop : stops_)
            gradient.setColorAt(stop.position, stop.color);
        painter.fillPath(shape, gradient);
        return;
    }
    case Kind::Image:
        if (picture_.isNull() || area.isEmpty())
            return;
        painter.save();
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.drawImage(coverRect(picture_.size(), area), picture_);
        painter.restore();
        return;
    }
}

// ---- Document ----------------------------------------------------------------------------

QString errorCorrectionName(ErrorCorrection level) {
    static const char* const names[] = {"L", "M", "Q", "H"};
    return QString::fromLatin1(names[int(level)]);
}

std::optional<Document> Document::encode(const std::vector<qrcodegen::QrSegment>& segments,
                                         qsizetype byteCount, ErrorCorrection level, QString* error,
                                         int minVersion) {
    try {
        // The level asked for is kept exactly, even where a higher one would fit.
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
            segments, toEcc(level), std::max(minVersion, int(qrcodegen::QrCode::MIN_VERSION)),
            qrcodegen::QrCode::MAX_VERSION, -1, false);
        Document doc;
        doc.segments_ = std::make_shared<const std::vector<qrcodegen::QrSegment>>(segments);
        doc.byteCount_ = byteCount;
        doc.version_ = code.getVersion();
        doc.size_ = code.getSize();
        doc.level_ = level;
        auto modules = std::make_shared<std::vector<bool>>(size_t(doc.size_) * size_t(doc.size_));
        for (int y = 0; y < doc.size_; ++y)
            for (int x = 0; x < doc.size_; ++x)
                (*modules)[size_t(y) * size_t(doc.size_) + size_t(x)] = code.getModule(x, y);
        doc.modules_ = std::move(modules);
        return doc;
    } catch (const qrcodegen::data_too_long&) {
        setError(error, QStringLiteral("Text of %1 bytes does not fit in any QR code version at "
                                       "error-correction level %2")
                            .arg(byteCount)
                            .arg(errorCorrectionName(level)));
    } catch (const std::exception& e) {
        setError(error, QStringLiteral("The QR code cannot be made: %1").arg(e.what()));
    }
    return std::nullopt;
}

std::optional<Document> Document::create(const QString& text, ErrorCorrection level,
                                         QString* error) {
    const QByteArray utf8 = text.toUtf8();
    const bool ascii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; });
    if (ascii && !utf8.contains('\0')) {
        // Numeric and alphanumeric runs pack tighter than bytes.
        return encode(qrcodegen::QrSegment::makeSegments(utf8.constData()), utf8.size(), level,
                      error);
    }
    std::vector<qrcodegen::QrSegment> segments;
    if (!ascii)
        segments.push_back(qrcodegen::QrSegment::makeEci(26)); // UTF-8
    segments.push_back(
        qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(utf8.begin(), utf8.end())));
    return encode(segments, utf8.size(), level, error);
}

void Document::adoptModules(const Document& other) {
    version_ = other.version_;
    size_ = other.size_;
    modules_ = other.modules_;
}

void Document::setLogo(std::optional<Logo> logo) {
    logo_ = std::move(logo);
    if (!logo_ || !logo_->hidesModules || logo_->clipPath.isEmpty() ||
        version_ >= kMinVersionUnderLogo || !segments_)
        return;
    if (auto larger = encode(*segments_, byteCount_, level_, nullptr, kMinVersionUnderLogo))
        adoptModules(*larger);
}

bool Document::isDark(int x, int y) const {
    if (x < 0 || y < 0 || x >= size_ || y >= size_)
        return false;
    return (*modules_)[size_t(y) * size_ + x];
}

std::optional<QImage> Document::render(QSize size, QString* error) const {
    const int total = size_ + 2 * quietZone_;
    if (size.width() < total || size.height() < total) {
        setError(error, QStringLiteral("A code of %1×%1 modules with a quiet zone of %2 needs at "
                                       "least %3×%3 pixels, not %4×%5")
                            .arg(size_)
                            .arg(quietZone_)
                            .arg(total)
                            .arg(size.width())
                            .arg(size.height()));
        return std::nullopt;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        setError(error, QStringLiteral("No memory for a picture of %1×%2 pixels")
                            .arg(size.width())
                            .arg(size.height()));
        return std::nullopt;
    }
    image.fill(Qt::transparent);

    const Grid grid(size, size_, quietZone_);
    const QRectF codeArea = grid.codeArea();
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    QPainterPath whole;
    whole.addRect(image.rect());
    background_.paint(painter, whole, image.rect());

    // Modules under the logo are left out; the finder patterns are drawn as eyes instead.
    QPainterPath logoPath;
    if (logo_ && logo_->hidesModules && !logo_->clipPath.isEmpty()) {
        logoPath = QTransform::fromScale(size_, size_).map(logo_->clipPath);
    }
    const QRectF logoBounds = logoPath.boundingRect();
    auto inFinder = [this](int x, int y) {
        const bool left = x < 7, top = y < 7, right = x >= size_ - 7, bottom = y >= size_ - 7;
        return (left && top) || (right && top) || (left && bottom);
    };
    auto hidden = [&](int x, int y) {
        const QRectF cell(x, y, 1, 1);
        return !logoPath.isEmpty() && logoBounds.intersects(cell) && logoPath.intersects(cell);
    };

    // Modules sit exactly on whole pixels: a row's neighbouring dark modules become one
    // rectangle, filled without antialiasing, which draws the same picture many times
    // faster than one antialiased path element per module.
    QPainterPath modules;
    modules.setFillRule(Qt::WindingFill);
    for (int y = 0; y < size_; ++y) {
        int runStart = -1;
        for (int x = 0; x <= size_; ++x) {
            const bool take = x < size_ && !inFinder(x, y) && !hidden(x, y) && isDark(x, y);
            if (take && runStart < 0)
                runStart = x;
            if (!take && runStart >= 0) {
                modules.addRect(grid.span(runStart, y, x, y + 1));
                runStart = -1;
            }
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    darkFill_.paint(painter, modules, codeArea);
    painter.restore();

    const QPoint finders[] = {{0, 0}, {size_ - 7, 0}, {0, size_ - 7}};
    for (const QPoint& f : finders) {
        const QRectF outer = grid.span(f.x(), f.y(), f.x() + 7, f.y() + 7);
        const QRectF inner = grid.span(f.x() + 1, f.y() + 1, f.x() + 6, f.y() + 6);
        const QRectF centre = grid.span(f.x() + 2, f.y() + 2, f.x() + 5, f.y() + 5);
        // An eye fill of its own is laid over each eye; otherwise the eyes share the
        // dark modules' fill, so a gradient runs on through them.
        for (const QPainterPath& part : {eyeRing(outer, inner), square(centre)}) {
            if (eyeFill_)
                eyeFill_->paint(painter, part, outer);
            else
                darkFill_.paint(painter, part, codeArea);
        }
    }

    if (logo_ && !logo_->picture.isNull() && !logo_->clipPath.isEmpty()) {
        QTransform toPixels;
        toPixels.translate(codeArea.left(), codeArea.top());
        toPixels.scale(codeArea.width(), codeArea.height());
        const QPainterPath clip = toPixels.map(logo_->clipPath);
        const double inset = std::max(0.0, logo_->inset);
        const QRectF target = clip.boundingRect().adjusted(inset, inset, -inset, -inset);
        if (target.isValid()) {
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(fitRect(logo_->picture.size(), target), logo_->picture);
            painter.restore();
        }
    }
    painter.end();
    return image;
}

} // namespace StyledQR
