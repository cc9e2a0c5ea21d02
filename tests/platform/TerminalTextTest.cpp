/*
 * Checks that raw file name bytes come out as text a terminal can print without acting on it:
 * control characters, invalid UTF-8 and a direction override turn into visible escapes, while
 * ordinary text passes unchanged.
 */
#include "platform/TerminalText.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalText, ControlCharactersBecomeEscapesAndTextStays) {
    // The literal for U+009B is split because a hex escape takes in the hex digits after it, so 31
    // would join 9B.
    const struct {
        QByteArray raw;
        QString shown;
    } cases[] = {
        {"plain name.pdf", QStringLiteral("plain name.pdf")},
        {"caf\xC3\xA9 \xE6\x96\x87.png", QStringLiteral("caf\u00E9 \u6587.png")},
        {"a\x1b]0;pwned\x07.png", QStringLiteral("a\\e]0;pwned\\x07.png")},
        {"two\nlines\r.pdf", QStringLiteral("two\\nlines\\r.pdf")},
        {"back\\slash", QStringLiteral("back\\\\slash")},
        {"c1\xC2\x9B"
         "31m",
         QStringLiteral("c1\\x9B31m")},
        {"rtl\xE2\x80\xAEgpj.exe", QStringLiteral("rtl\\u202Egpj.exe")},
        {"latin1 caf\xE9.png", QStringLiteral("latin1 caf\\xE9.png")},
        {"cut \xE6\x96", QStringLiteral("cut \\xE6\\x96")},
        {"overlong \xC0\xAF", QStringLiteral("overlong \\xC0\\xAF")},
        {"surrogate \xED\xA0\x80", QStringLiteral("surrogate \\xED\\xA0\\x80")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalText::escapedName(c.raw), c.shown) << c.raw.toStdString();
        for (QChar ch : TerminalText::escapedName(c.raw))
            EXPECT_FALSE(ch.unicode() < 0x20 || ch.unicode() == 0x7F) << c.raw.toStdString();
    }
    // Takes text already decoded, not raw bytes.
    EXPECT_EQ(TerminalText::escaped(QStringLiteral("x\u001b[2Jy")), QStringLiteral("x\\e[2Jy"));
}

} // namespace
