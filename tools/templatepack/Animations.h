#pragma once

#include "Palette.h"

#include <QImage>
#include <vector>

// Looping GIF backgrounds. A code is laid over every frame at 80 % opacity, so
// frames stay light everywhere: dark modules keep their contrast over them.
enum class Motion {
    Snow,
    Hearts,
    Confetti,
    Bubbles,
    Twinkle,
    Sunburst,
    Waves,
    Leaves,
    Balloons,
    Rainbow,
    Rain,
    Clouds,
    Fireworks,
    Ripples,
    Candy,
    Petals,
};

inline constexpr int kAnimationSize = 240;
inline constexpr int kAnimationFrames = 20;
inline constexpr int kAnimationDelayMs = 100;

const char* motionKey(Motion motion);
// The frames of one loop; the last flows into the first.
std::vector<QImage> drawAnimation(Motion motion, const Palette& palette);
