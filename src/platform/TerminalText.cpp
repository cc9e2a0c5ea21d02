#include "TerminalText.h"

#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace TerminalText {

namespace {

QString hexEscape(uint value, int digits, const char* lead) {
    return QLatin1String(lead) +
           QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

void appendEscaped(QString& out, char32_t c) {
    switch (c) {
    case '\n':
        out += QStringLiteral("\\n");
        return;
    case '\r':
        out += QStringLiteral("\\r");
        return;
    case '\t':
        out += QStringLiteral("\\t");
        return;
    case 0x1B:
        out += QStringLiteral("\\e");
        return;
    // Doubled so that a name holding a backslash followed by n can't be mistaken for an escaped
    // newline.
    case '\\':
        out += QStringLiteral("\\\\");
        return;
    default:
        break;
    }
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        out += hexEscape(uint(c), 2, "\\x");
    else if (c == 0x2028 || c == 0x2029 || c == 0x200E || c == 0x200F ||
             (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        // Line separators and direction overrides reorder or break what a terminal shows.
        out += hexEscape(uint(c), 4, "\\u");
    else
        out += QString::fromUcs4(&c, 1);
}

} // namespace

QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4())
        appendEscaped(out, c);
    return out;
}

QString escapedName(QByteArrayView bytes) {
    QString out;
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype at = 0;
    while (at < n) {
        // One UTF-8 sequence (shortest form, no surrogates, at most U+10FFFF) or one bad byte.
        const uchar lead = p[at];
        // C0 and C1 could only start overlong forms and F5 upwards would exceed U+10FFFF, so they
        // count as bad bytes, like a stray continuation byte.
        int length = lead < 0x80                    ? 1
                     : lead >= 0xC2 && lead <= 0xDF ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        // A sequence cut off by the end of the name is invalid; checking this first keeps the loop
        // inside the buffer.
        bool valid = length > 0 && at + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            if ((p[at + k] & 0xC0) != 0x80)
                valid = false;
            c = (c << 6) | (p[at + k] & 0x3F);
        }
        // E0 80 8A decodes to 0x0A, below the 0x800 a three-byte form must reach, so it comes out
        // as \xE0\x80\x8A and not as \n.
        if (valid && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                      (length == 4 && (c < 0x10000 || c > 0x10FFFF))))
            valid = false;
        if (valid) {
            appendEscaped(out, c);
            at += length;
        } else {
            // Only the lead byte is consumed, so decoding resumes at the next one: E2 41 gives
            // \xE2 and then A.
            out += hexEscape(lead, 2, "\\x");
            ++at;
        }
    }
    return out;
}

namespace {
std::mutex& standInMutex() {
    static std::mutex mutex;
    return mutex;
}
QHash<QString, QByteArray>& standIns() {
    static QHash<QString, QByteArray> names;
    return names;
}
} // namespace

QString fileName(const QString& path) {
    {
        // Held until the name is escaped, because the iterator points into the shared table.
        const std::lock_guard lock(standInMutex());
        if (const auto it = standIns().constFind(path); it != standIns().constEnd())
            return escapedName(*it);
    }
    return escapedName(QFile::encodeName(path));
}

QString standInFor(QByteArrayView name) {
    const QByteArray bytes = name.toByteArray();
    // O_PATH needs no read permission on the file itself. The descriptor stays open on success,
    // since the returned path works only while it does.
    const int fd = ::open(bytes.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return {};
    const QString standIn = QStringLiteral("/proc/self/fd/%1").arg(fd);
    const std::lock_guard lock(standInMutex());
    standIns().insert(standIn, bytes);
    return standIn;
}

} // namespace TerminalText
