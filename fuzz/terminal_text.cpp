#include "FuzzSupport.h"
#include "platform/TerminalText.h"

#include <QStringDecoder>

namespace {

// Nothing that moves the cursor, sends a terminal command or reorders the line gets through.
void checkPrintable(const QString& text) {
    for (char32_t c : text.toUcs4())
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 ||
            c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
            (c >= 0x2066 && c <= 0x2069))
            std::abort();
}

} // namespace

// Text from a scanned code and a file name's bytes, as `velunor scan` prints them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Fuzz::bytes(data, size);
    const QString text = QString::fromUtf8(bytes);
    const QString fromText = TerminalText::escaped(text);
    checkPrintable(fromText);
    const QString fromName = TerminalText::escapedName(bytes);
    checkPrintable(fromName);
    // A name that is valid UTF-8 reads as the same text escaped.
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = strict.decode(bytes);
    if (!strict.hasError() && decoded == text && fromName != fromText)
        std::abort();
    return 0;
}
