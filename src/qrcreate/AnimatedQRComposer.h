#pragma once

#include "templates/Template.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Turns a payload and an animated template into the GIF the result screen saves: every
// frame of the template's background GIF with the code laid over it at 80 % opacity,
// 0.1 s a frame, looping forever. The composition is the result screen's own
// (AnimatedRenderer::resultGIF), so the create job writes what the app saves.
namespace AnimatedQRComposer {

std::optional<QByteArray> composeGif(const QString& payload, const Template& templ,
                                     QString* error = nullptr);

} // namespace AnimatedQRComposer
