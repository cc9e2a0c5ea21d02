/*
 * Passes the payload, template and error pointer straight to AnimatedRenderer::resultGIF and
 * returns its result unchanged.
 */
#include "qrcreate/AnimatedQRComposer.h"

#include "templates/AnimatedRenderer.h"

namespace AnimatedQRComposer {

std::optional<QByteArray> composeGif(const QString& payload, const Template& templ,
                                     QString* error) {
    return AnimatedRenderer::resultGIF(payload, templ, error);
}

} // namespace AnimatedQRComposer
