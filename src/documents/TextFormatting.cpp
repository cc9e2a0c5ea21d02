#include "TextFormatting.h"

#include "ui/Theme.h"

#include <cmath>

QFont systemFont(double size, bool bold, bool italic) {
    QFont font = Theme::font(size, bold ? QFont::Bold : QFont::Normal);
    // Points here are the window's logical pixels; sizes between whole pixels round.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setItalic(italic);
    return font;
}
