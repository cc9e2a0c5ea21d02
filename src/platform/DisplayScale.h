#pragma once

#include <QString>
#include <optional>

// (Not "Display": X11 headers pulled in by Qt GUI take that name.)
// The scale of bitmap canvases: the screen's device pixel ratio, never below 2
// (phone-like density); VELUNOR_SCALE overrides it.
namespace DisplayScale {

// Phones draw at 1x to 4x; every canvas grows with the square of the scale, so a larger
// one only costs memory (100 would need gigabytes for one framed code).
inline constexpr double kMinimum = 1.0;
inline constexpr double kMaximum = 4.0;

double scale();

// The value of VELUNOR_SCALE as a scale, or none when it is not a number from kMinimum to
// kMaximum.
std::optional<double> parseOverride(const QString& text);

} // namespace DisplayScale
