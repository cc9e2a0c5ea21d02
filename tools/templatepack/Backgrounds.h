#pragma once

#include "Palette.h"

#include <QImage>

// Still background pictures laid behind the code. They show through the code's light
// modules, so they are colourful, but light enough everywhere that dark modules keep
// their contrast over every part of them.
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
    Aurora,
    Signal,
    Linen,
    Bokeh,
    Memphis,
    Coins,
    Treats,
};

inline constexpr int kBackgroundSize = 300;

const char* patternKey(Pattern pattern);
QImage drawBackground(Pattern pattern, const Palette& palette);
