#pragma once

// (Not "Display": X11 headers pulled in by Qt GUI take that name.)
// The scale of bitmap canvases: the screen's device pixel ratio, never below 2
// (phone-like density); VELUNOR_SCALE overrides it.
namespace DisplayScale {
double scale();
}
