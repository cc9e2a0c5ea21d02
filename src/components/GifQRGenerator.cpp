#include "components/GifQRGenerator.h"

#include "platform/Dispatch.h"
#include "platform/ParallelMap.h"

#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace {

// White laid over the background GIF so that dark modules keep their contrast over dark
// pictures.
constexpr double kVeil = 0.3;

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// The picture scaled to cover `area`, centred.
QRectF coverRect(const QSizeF& picture, const QRectF& area) {
    if (picture.isEmpty())
        return area;
    const double scale = std::max(area.width() / picture.width(), area.height() / picture.height());
    QRectF rect(QPointF(), picture * scale);
    rect.moveCenter(area.center());
    return rect;
}

} // namespace

GifQRGenerator::GifQRGenerator(QString content, QSize size)
    : content_(std::move(content)), size_(size) {}

std::optional<QImage> GifQRGenerator::generate(QString* error) const {
    std::optional<StyledQR::Document> doc =
        StyledQR::Document::create(content_, StyledQR::ErrorCorrection::H, error);
    if (!doc)
        return std::nullopt;
    doc->setBackground(StyledQR::Fill::solid(background_));
    doc->setDarkModuleFill(StyledQR::Fill::solid(foreground_));
    return doc->render(size_, error);
}

QImage GifQRGenerator::composeFrame(const QImage& background, const QImage& code) const {
    QImage canvas(size_, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = coverRect(background.size(), canvas.rect());
    painter.drawImage(target, background);
    // Lighten the picture only where there is one; clear parts stay clear.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(target, QColor::fromRgbF(1, 1, 1, float(kVeil)));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, code);
    painter.end();
    return canvas;
}

std::optional<QByteArray> GifQRGenerator::generateGif(const QByteArray& backgroundGif,
                                                      const AnimationOptions& options,
                                                      QString* error) const {
    QString reason;
    std::optional<GifAnimation> background = GifCodec::decodeAnimation(backgroundGif, 0.8, &reason);
    if (!background) {
        setError(error, QStringLiteral("The background GIF cannot be read: %1").arg(reason));
        return std::nullopt;
    }
    // The code is the same on every frame: draw it once.
    std::optional<QImage> code = generate(error);
    if (!code)
        return std::nullopt;

    std::vector<GifFrame> frames;
    const int delay = std::max(options.frameDelayMs, 0);
    auto compose = [&](const GifFrame& frame) {
        return GifFrame{composeFrame(frame.image, *code), delay};
    };
    // Not from one of the pool's own threads: waiting there for the pool could deadlock it.
    if (options.multithreaded && !Dispatch::isPoolThread()) {
        frames = Dispatch::mapped<std::vector<GifFrame>>(background->frames, compose);
    } else {
        frames.reserve(background->frames.size());
        for (const GifFrame& frame : background->frames)
            frames.push_back(compose(frame));
    }
    background.reset(); // the decoded frames are no longer needed while encoding
    return GifCodec::encode(frames, options.gif, error);
}
