/*
 * Runs tables of text through colorFromHex and isTransparentMarker and compares each answer with
 * the expected one. The two treat their input differently: the first ignores surrounding white
 * space and letter case, the second accepts neither. Each row's text is put on the trace, so a
 * failure names its input.
 */
#include "templates/ColorHex.h"

#include <gtest/gtest.h>

namespace {

struct ColorCase {
    QString text;
    // Colour without alpha; nullopt means that the text must be refused.
    std::optional<QRgb> rgb;
};

TEST(ColorHex, ReadsSixDigitColoursAndNothingElse) {
    // White space at the ends and one leading hash go first, then exactly six characters must
    // remain. "##FF0000" still has seven and is refused; "12 ABC" has six, but reading stops at
    // the space and gives 0x12.
    const ColorCase cases[] = {
        {QStringLiteral(" #FF0000\n"), 0xFF0000},
        {QStringLiteral("\t1a2b3c  "), 0x1A2B3C},
        {QStringLiteral("#ff8800"), 0xFF8800},
        {QStringLiteral("FF8800"), 0xFF8800},
        {QStringLiteral("000000"), 0x000000},
        // Only the leading hex digits count, after an optional 0x.
        {QStringLiteral("ZZZZZZ"), 0x000000},
        {QStringLiteral("12 ABC"), 0x000012},
        {QStringLiteral("#0x1234"), 0x001234},
        {QStringLiteral("0XFFFF"), 0x00FFFF},
        {QStringLiteral("-12345"), 0x000000},
        // Six characters as a reader counts them: an accented letter is one.
        {QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"), 0x00000E},
        {QStringLiteral("#F00"), std::nullopt},
        {QStringLiteral("FF000000"), std::nullopt},
        {QStringLiteral("FFFFFFFF"), std::nullopt},
        {QStringLiteral("#00FFFFFF"), std::nullopt},
        {QStringLiteral("##FF0000"), std::nullopt},
        {QStringLiteral("# FF0000"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("#"), std::nullopt},
        {QStringLiteral("   \n"), std::nullopt},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto color = colorFromHex(c.text);
        ASSERT_EQ(color.has_value(), c.rgb.has_value());
        if (!color)
            continue;
        // rgb() carries alpha in its top byte, which the table leaves out, so it is masked off
        // here and checked separately.
        EXPECT_EQ(color->rgb() & 0xFFFFFF, *c.rgb);
        EXPECT_EQ(color->alpha(), 255);
    }
}

TEST(ColorHex, TheTransparentMarkerIsExactApartFromHashes) {
    // Hashes are dropped wherever they stand, so "#00#FF#FFFF#" becomes "00FFFFFF"; small letters
    // or a space make the text an ordinary one.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("00FFFFFF"), true},
        {QStringLiteral("#00FFFFFF"), true},
        {QStringLiteral("#00#FF#FFFF#"), true},
        {QStringLiteral("00ffffff"), false},
        {QStringLiteral(" 00FFFFFF"), false},
        {QStringLiteral("00FFFFFF\n"), false},
        {QStringLiteral("FFFFFFFF"), false},
        {QStringLiteral("FFFFFF"), false},
        {QStringLiteral(""), false},
    };
    for (const auto& [text, transparent] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(isTransparentMarker(text), transparent);
    }
}

} // namespace
