#pragma once

#include "Icons.h"
#include "Palette.h"

#include <QImage>

// Logos: a sticker that fills its square, so it covers the area cleared of
// modules: a coloured rim around a white field with a small glyph. Readers take a
// dark blob in the middle of a code for a finder pattern, so the middle stays light
// and the glyph small.
enum class BadgeShape { Circle, Rounded };
inline constexpr int kLogoSize = 192;
QImage drawLogo(Icon icon, const Palette& palette, BadgeShape shape);

// Eye pictures fill the finder patterns; they stay dark everywhere so the
// finders read as dark modules.
enum class EyeStyle { Smooth, Stripes, Dots, Radial, Weave };
inline constexpr int kEyeSize = 96;
const char* eyeStyleKey(EyeStyle style);
QImage drawEye(EyeStyle style, const Palette& palette);
