#pragma once

#include "Palette.h"

#include <QImage>

// Still background pictures laid behind the code. They stay light everywhere so
// dark modules keep their contrast over every part of them.
enum class Pattern {
    Dots,
    Stripes,
    Grid,
    Waves,
    Confetti,
    Facets,
    Bubbles,
    Honeycomb,
    Leaves,
    Stars,
    Hearts,
    Chevrons,
    Plaid,
    Glow,
    Terrazzo,
    Snowflakes,
    Rays,
    Contours,
    Flowers,
};

inline constexpr int kBackgroundSize = 300;

const char* patternKey(Pattern pattern);
QImage drawBackground(Pattern pattern, const Palette& palette);
