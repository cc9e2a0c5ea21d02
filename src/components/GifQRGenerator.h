#pragma once

#include "components/GifCodec.h"
#include "components/StyledQR.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Draws a plain QR code as a still picture, or over every frame of a background GIF as a new
// animated GIF. Safe on any thread; a generator is a value.
class GifQRGenerator {
public:
    enum class TextEncoding { Utf8, Latin1 };
    // How a background GIF is laid into the code's square.
    enum class BackgroundFit { Stretch = 0, AspectFit = 1, Center = 2, AspectFill = 3 };
    // Shape of the dark modules; the finder patterns stay square.
    enum class PointShape { Square = 0, Circle = 1, Diamond = 2 };

    struct AnimationOptions {
        int frameDelayMs = 100;
        // Compose frames on the thread pool; off keeps all work on the calling thread.
        bool multithreaded = true;
        GifWriteOptions gif; // its loop count: 0 = forever
    };

    explicit GifQRGenerator(QString content, TextEncoding encoding = TextEncoding::Utf8,
                            QSize size = QSize(300, 300));

    void setForegroundColor(const QColor& color) { foreground_ = color; }
    // Clear lets the background GIF show between the dark modules.
    void setBackgroundColor(const QColor& color) { background_ = color; }
    void setBackgroundFit(BackgroundFit fit) { fit_ = fit; }
    // Unknown raw values fall back to the default, so stored settings can never break drawing.
    void setBackgroundFit(int raw);
    void setPointShape(PointShape shape) { pointShape_ = shape; }
    void setPointShape(int raw);
    void setErrorCorrection(StyledQR::ErrorCorrection level) { level_ = level; }
    void setQuietZone(int modules) { quietZone_ = modules; }
    // White laid over the background GIF (0..1) so that dark modules keep their contrast
    // over dark pictures.
    void setBackgroundVeil(double alpha) { veil_ = alpha; }

    BackgroundFit backgroundFit() const { return fit_; }
    PointShape pointShape() const { return pointShape_; }

    // The code alone: dark modules in the foreground colour over the background colour.
    std::optional<QImage> generate(QString* error = nullptr) const;
    // The code over every frame of `backgroundGif`, as GIF bytes. A background cut short is
    // still used when at least 80 % of its frames are intact.
    std::optional<QByteArray> generateGif(const QByteArray& backgroundGif,
                                          const AnimationOptions& options,
                                          QString* error = nullptr) const;
    std::optional<QByteArray> generateGif(const QByteArray& backgroundGif,
                                          QString* error = nullptr) const {
        return generateGif(backgroundGif, AnimationOptions{}, error);
    }

private:
    std::optional<StyledQR::Document> document(QString* error) const;
    QImage composeFrame(const QImage& background, const QImage& code) const;

    QString content_;
    TextEncoding encoding_;
    QSize size_;
    QColor foreground_ = Qt::black;
    QColor background_ = Qt::white;
    BackgroundFit fit_ = BackgroundFit::AspectFill;
    PointShape pointShape_ = PointShape::Square;
    StyledQR::ErrorCorrection level_ = StyledQR::ErrorCorrection::H;
    int quietZone_ = 2;
    double veil_ = 0.3;
};
