#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

// Our stand-ins for the phone's photo effects, plus a clean-up for scanned paper.
// Every filter is a pure function of the picture: safe on any thread, never touching
// widgets. Large pages are processed in bands across the cores.
//
// The looks (values are on 0..1 gamma-encoded channels):
// - Mono: Rec. 601 luma, then a gentle low-contrast curve (blacks lifted to 0.03, whites
//   held at 0.97) like a soft black-and-white film. ImageMagick: -colorspace Gray.
// - Sepia: the classic sepia matrix
//       r' = .393 r + .769 g + .189 b
//       g' = .349 r + .686 g + .168 b
//       b' = .272 r + .534 g + .131 b
//   mixed with the picture by the intensity (0.8 in the editor):
//   out = (1 − i)·in + i·sepia. ImageMagick: -sepia-tone 80%.
// - Chrome: vintage film with exaggerated colour: saturation 1.3 about Rec. 601 luma,
//   then a per-channel sigmoidal contrast of gain 3 about 0.5.
//   ImageMagick: -modulate 100,130 -sigmoidal-contrast 3x50%.
// - Noir: black-and-white with hard contrast: luma weighted towards red as
//   panchromatic film sees (.40 r + .50 g + .10 b), then sigmoidal contrast of gain 7 about
//   0.5. ImageMagick: -grayscale Rec601Luma -sigmoidal-contrast 7x50%.
// - Clean: paper made white: the background (paper and shadows) is estimated per channel on a
//   reduced copy by a closing that wipes out the ink and keeps shadow edges in place,
//   smoothed, and divided out; then a levels curve sets the paper to white and deepens the ink.
//   Colour ink keeps its hue.
namespace ImageFilters {

enum class Kind { Mono, Sepia, Chrome, Noir, Clean };

inline constexpr double kSepiaIntensity = 0.8;

// The filter's name on the command line: "grayscale", "sepia", "chrome", "noir", "clean".
QString commandName(Kind kind);
std::optional<Kind> fromCommandName(const QString& name);
QStringList commandNames();

// The filtered picture at the same size (alpha kept), or a null image when `input` is null.
QImage apply(Kind kind, const QImage& input, double sepiaIntensity = kSepiaIntensity);

} // namespace ImageFilters
