#include "FuzzSupport.h"
#include "templates/ColorHex.h"
#include "templates/Template.h"

// A template file as the store reads it, then the readings a renderer makes of it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString error;
    const auto decoded = decodeTemplate(Fuzz::bytes(data, size), &error);
    if (!decoded) {
        if (error.isEmpty())
            std::abort(); // a refused file always says why
        return 0;
    }
    (void)isAnimated(*decoded);
    if (decoded->background && decoded->background->color) {
        (void)colorFromHex(*decoded->background->color);
        (void)isTransparentMarker(*decoded->background->color);
    }
    if (decoded->foreground) {
        if (decoded->foreground->startColor)
            (void)colorFromHex(*decoded->foreground->startColor);
        if (decoded->foreground->endColor)
            (void)colorFromHex(*decoded->foreground->endColor);
    }
    // Decoding is a pure function of the bytes.
    if (decodeTemplate(Fuzz::bytes(data, size)) != decoded)
        std::abort();
    return 0;
}
