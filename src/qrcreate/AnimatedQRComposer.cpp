#include "qrcreate/AnimatedQRComposer.h"

#include "components/StyledQR.h"
#include "templates/ColorHex.h"
#include "templates/TemplateManager.h"

#include <QPainter>

namespace AnimatedQRComposer {

namespace {
// Frames that survive when a background GIF is cut short: the player's level of integrity.
constexpr double kIntegrity = 0.8;
} // namespace

std::optional<QImage> overlayCode(const QString& payload, const Template& templ, QString* error) {
    auto document = StyledQR::Document::create(payload, StyledQR::ErrorCorrection::H, error);
    if (!document)
        return std::nullopt;
    QColor dark = Qt::black;
    if (templ.foreground && templ.foreground->startColor)
        dark = colorFromHex(*templ.foreground->startColor).value_or(QColor(Qt::black));
    document->setBackground(StyledQR::Fill::clear());
    document->setDarkModuleFill(StyledQR::Fill::solid(dark));
    return document->render(QSize(kCodeSide, kCodeSide), error);
}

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
    GifWriteOptions options;
    options.loopCount = 0;
    options.sharedPalette = true;
    return options;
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
    auto animation = GifCodec::decodeAnimation(*bytes, kIntegrity, &detail);
    if (!animation) {
        if (error)
            *error = QStringLiteral("The background animation %1 could not be read: %2")
                         .arg(name, detail);
        return std::nullopt;
    }
    auto overlay = overlayCode(payload, templ, &detail);
    if (!overlay) {
        if (error)
            *error = detail;
        return std::nullopt;
    }
    return GifCodec::encode(composeFrames(animation->frames, *overlay), writeOptions(), error);
}

} // namespace AnimatedQRComposer
