#include "ColorHex.h"

#include <QTextBoundaryFinder>

namespace {

// Characters as a reader sees them: a letter with a combining mark counts once.
int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Leading hex digits after an optional 0x; 0 when there are none.
quint32 leadingHexValue(const QString& text) {
    int i = 0;
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        i = 2;
    quint32 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0)
            break;
        value = (value << 4) | quint32(digit);
    }
    return value;
}

} // namespace

std::optional<QColor> colorFromHex(const QString& text) {
    QString hex = text.trimmed().toUpper();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    if (characterCount(hex) != 6)
        return std::nullopt;
    // Six characters hold at most six digits, so the value fits in 24 bits.
    const quint32 value = leadingHexValue(hex) & 0xFFFFFF;
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

bool isTransparentMarker(const QString& text) {
    QString stripped = text;
    stripped.remove(QLatin1Char('#'));
    return stripped == QLatin1String("00FFFFFF");
}
