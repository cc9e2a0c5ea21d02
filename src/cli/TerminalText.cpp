/*
 * Replaces control characters with visible escapes, looking through the text once to see whether
 * it has any and rebuilding it character by character only then.
 */
#include "cli/TerminalText.h"

#include <algorithm>

namespace TerminalText {

namespace {

bool isControl(char16_t c) {
    // The last range matters as much as the first: some terminals take 0x9B alone as the start of
    // a control sequence, just like ESC followed by '['.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

QString escapeOf(char16_t c) {
    switch (c) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    case 0x1B:
        return QStringLiteral("\\e");
    default:
        break;
    }
    const QString hex = QString::number(int(c), 16).toUpper();
    return c < 0x80 ? QStringLiteral("\\x") + hex.rightJustified(2, QLatin1Char('0'))
                    : QStringLiteral("\\u") + hex.rightJustified(4, QLatin1Char('0'));
}

} // namespace

QString escaped(const QString& text, LineBreaks breaks) {
    // A line feed counts here even when `breaks` is Kept, so a multi-line text has its backslashes
    // doubled although its line feeds stay.
    const bool anyControl =
        std::any_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); });
    if (!anyControl)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (breaks == LineBreaks::Kept && (c == '\n' || c == '\t'))
            out += ch;
        else if (isControl(c))
            out += escapeOf(c);
        else if (c == '\\')
            out += QStringLiteral("\\\\");
        else
            out += ch;
    }
    return out;
}

} // namespace TerminalText
