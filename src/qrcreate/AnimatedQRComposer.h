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

// Each background frame at its own pixel size with `overlay` over it (aspect-fit, centred,
// which covers the whole of a square frame). Files keep the background's resolution: an
// upscaled canvas would only add bytes.
std::vector<GifFrame> composeFrames(const std::vector<GifFrame>& background, const QImage& overlay);

// The palette settings used for saved animated codes.
GifWriteOptions writeOptions();

// The whole road: background GIF lookup, decoding, overlay, composition, encoding.
std::optional<QByteArray> composeGif(const QString& payload, const Template& templ,
                                     QString* error = nullptr);

} // namespace AnimatedQRComposer
