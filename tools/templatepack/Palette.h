#pragma once

#include <QColor>
#include <vector>

// A colour family. `ink` and `ink2` are dark enough for code modules on `soft` and
// `paper`; `accent` and `accent2` dress frames and logos.
struct Palette {
    const char* key; // part of picture file names
    QColor ink, ink2;
    QColor accent, accent2;
    QColor soft, paper;
};

enum class PaletteId {
    Ocean,
    Forest,
    Berry,
    Sunset,
    Grape,
    Graphite,
    Lagoon,
    Gold,
    Crimson,
    Midnight,
    Olive,
    Cocoa,
};

const std::vector<Palette>& palettes();
const Palette& palette(PaletteId id);
