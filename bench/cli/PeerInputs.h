#pragma once

#include "components/GifCodec.h"
#include "templates/AnimatedRenderer.h"
#include "templates/TemplateManager.h"

#include <QImage>
#include <QPainter>
#include <optional>
#include <vector>

// Inputs shared by the in-process benchmarks and the peer comparison, so both sides do
// the same work on the same pictures.
namespace PeerInputs {

inline const QString kStillPayload = QStringLiteral("https://example.com/velunor/peer-test");
inline constexpr qint64 kStillTemplate = 100013;    // colour, gradient, logo, no frame
inline constexpr qint64 kAnimatedTemplate = 200001; // GIF background
inline constexpr int kFrames = 30;

// PEER_STILL_TEMPLATE picks another still template, to compare across template packs.
inline qint64 stillTemplate() {
    bool ok = false;
    const qint64 chosen = qEnvironmentVariable("PEER_STILL_TEMPLATE").toLongLong(&ok);
    return ok ? chosen : kStillTemplate;
}

// The animated template's background, cycled or cut to 30 frames, as GIF bytes.
inline std::optional<QByteArray> backgroundGif() {
    const auto templ = TemplateManager::shared().loadTemplate(kAnimatedTemplate);
    if (!templ || !templ->background || !templ->background->picName)
        return std::nullopt;
    const auto bytes =
        TemplateManager::shared().gifDataFromAnyLocation(*templ->background->picName);
    if (!bytes)
        return std::nullopt;
    const auto frames = GifCodec::decode(*bytes);
    if (!frames || frames->empty())
        return std::nullopt;
    std::vector<GifFrame> thirty;
    for (int i = 0; i < kFrames; ++i)
        thirty.push_back((*frames)[size_t(i) % frames->size()]);
    GifWriteOptions options;
    options.quality = 100;
    options.dithering = 0;
    options.speed = 1;
    return GifCodec::encode(thirty, options);
}

inline std::optional<Template> animatedTemplate() {
    return TemplateManager::shared().loadTemplate(kAnimatedTemplate);
}

// The code drawn at the size of a written result frame for `background`.
inline std::optional<QImage> overlay(const QByteArray& background) {
    const auto templ = animatedTemplate();
    const auto info = GifCodec::inspect(background);
    if (!templ || !info)
        return std::nullopt;
    const QSize frame = AnimatedRenderer::resultFrameSize(QSizeF(info->screenSize));
    return AnimatedRenderer::generateOverlay(kStillPayload, *templ,
                                             std::max(frame.width(), frame.height()));
}

// The animated composition as Velunor makes a result: decode, draw the code, lay it over
// every frame, encode.
inline std::optional<QByteArray> composeVelunor(const QByteArray& background) {
    const auto templ = animatedTemplate();
    if (!templ)
        return std::nullopt;
    return AnimatedRenderer::resultGIFWithBackground(kStillPayload, *templ, background);
}

// The exact (unquantised) composition the written GIF stands for.
inline std::vector<QImage> referenceFrames(const QByteArray& background, const QImage& code) {
    std::vector<QImage> backgrounds;
    if (const auto frames = GifCodec::decode(background))
        for (const GifFrame& frame : *frames)
            backgrounds.push_back(frame.image);
    return AnimatedRenderer::composeFrames(backgrounds, code);
}

} // namespace PeerInputs
