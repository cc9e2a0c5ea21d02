#pragma once

#include "components/GifCodec.h"
#include "templates/Template.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

// Turns a payload and an animated template into the GIF the result screen saves: every
// frame of the template's background GIF with the code laid over it at 80 % opacity,
// 0.1 s a frame, looping forever.
namespace AnimatedQRComposer {

inline constexpr double kOverlayOpacity = 0.8;
inline constexpr int kFrameDelayMs = 100;
inline constexpr int kCodeSide = 300;

// The 300 × 300 code laid over the animation: clear light modules, dark modules in the
// template's start colour (black when it has none or it does not read).
std::optional<QImage> overlayCode(const QString& payload, const Template& templ,
                                  QString* error = nullptr);

// Each background frame, drawn at its own size, with `overlay` over it (aspect-fit,
// centred, which covers the whole of a square frame).
std::vector<GifFrame> composeFrames(const std::vector<GifFrame>& background, const QImage& overlay);

// The palette settings used for saved animated codes.
GifWriteOptions writeOptions();

// The whole road: background GIF lookup, decoding, overlay, composition, encoding.
std::optional<QByteArray> composeGif(const QString& payload, const Template& templ,
                                     QString* error = nullptr);

} // namespace AnimatedQRComposer
