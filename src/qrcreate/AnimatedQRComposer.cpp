#include "qrcreate/AnimatedQRComposer.h"

#include "templates/AnimatedRenderer.h"
#include "templates/TemplateManager.h"

#include <QPainter>

namespace AnimatedQRComposer {

std::vector<GifFrame> composeFrames(const std::vector<GifFrame>& background,
                                    const QImage& overlay) {
    std::vector<GifFrame> frames;
    frames.reserve(background.size());
    for (const GifFrame& source : background) {
        if (source.image.isNull())
            continue;
        QImage canvas(source.image.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QPoint(0, 0), source.image);
        const QSizeF fitted = overlay.size().scaled(canvas.size(), Qt::KeepAspectRatio);
        const QRectF target(
            QPointF((canvas.width() - fitted.width()) / 2, (canvas.height() - fitted.height()) / 2),
            fitted);
        painter.setOpacity(kOverlayOpacity);
        painter.drawImage(target, overlay);
        painter.end();
        frames.push_back({std::move(canvas), kFrameDelayMs});
    }
    return frames;
}

GifWriteOptions writeOptions() {
    return AnimatedRenderer::codeGifOptions();
}

std::optional<QByteArray> composeGif(const QString& payload, const Template& templ,
                                     QString* error) {
    if (!templ.background || !templ.background->picName) {
        if (error)
            *error = QStringLiteral("The template names no background animation.");
        return std::nullopt;
    }
    const QString name = *templ.background->picName;
    auto bytes = TemplateManager::shared().gifDataFromAnyLocation(name);
    if (!bytes) {
        if (error)
            *error = QStringLiteral("The background animation %1 was not found.").arg(name);
        return std::nullopt;
    }
    QString detail;
    auto animation = GifCodec::decodeAnimation(*bytes, AnimatedRenderer::kGifIntegrity, &detail);
    if (!animation) {
        if (error)
            *error = QStringLiteral("The background animation %1 could not be read: %2")
                         .arg(name, detail);
        return std::nullopt;
    }
    auto overlay = AnimatedRenderer::generateOverlay(payload, templ);
    if (!overlay) {
        if (error)
            *error = QStringLiteral("The code does not fit a QR code.");
        return std::nullopt;
    }
    return GifCodec::encode(composeFrames(animation->frames, *overlay), writeOptions(), error);
}

} // namespace AnimatedQRComposer
