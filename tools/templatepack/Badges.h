#pragma once

#include "Icons.h"
#include "Palette.h"

#include <QImage>

// Logos: a glyph on a round or rounded-square badge with a white rim, so the
// badge stands apart from the modules around it. The badge sits in the middle of
// a transparent square.
enum class BadgeShape { Circle, Rounded };
inline constexpr int kLogoSize = 192;
QImage drawLogo(Icon icon, const Palette& palette, BadgeShape shape);

// Eye pictures fill the finder patterns; they stay dark everywhere so the
// finders read as dark modules.
enum class EyeStyle { Smooth, Stripes, Dots, Radial, Weave };
inline constexpr int kEyeSize = 96;
const char* eyeStyleKey(EyeStyle style);
QImage drawEye(EyeStyle style, const Palette& palette);
