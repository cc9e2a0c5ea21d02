#include "FuzzSupport.h"
#include "templates/ColorHex.h"

// Any text: a colour comes back only for six hex digits, and then it is opaque.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    if (const auto color = colorFromHex(text); color && (!color->isValid() || color->alpha() != 255))
        std::abort();
    (void)isTransparentMarker(text);
    return 0;
}
