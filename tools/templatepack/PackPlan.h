#pragma once

#include "Animations.h"
#include "Backgrounds.h"
#include "Badges.h"
#include "Frames.h"
#include "Icons.h"
#include "Palette.h"

#include <QString>
#include <QtGlobal>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <vector>

// What the pack holds, worked out before anything is drawn: every template
// record, every picture they name (once, however many templates share it), the
// template list and the category file.

struct FramePicture {
    FrameDesign design;
    PaletteId palette;
    QString caption;
    std::optional<Icon> icon;
};
struct BackgroundPicture {
    Pattern pattern;
    PaletteId palette;
};
struct LogoPicture {
    Icon icon;
    PaletteId palette;
    BadgeShape shape;
};
struct EyePicture {
    EyeStyle style;
    PaletteId palette;
};
struct AnimatedBackground {
    Motion motion;
    PaletteId palette;
};
using Picture =
    std::variant<FramePicture, BackgroundPicture, LogoPicture, EyePicture, AnimatedBackground>;

struct PackPlan {
    // Template number -> record, ascending.
    std::map<qint64, nlohmann::ordered_json> templates;
    // Path inside the bundle ("frames/card-ocean-scan.png") -> what to draw there.
    std::map<QString, Picture> pictures;
    nlohmann::ordered_json templateList; // "template_id.json"
    nlohmann::ordered_json categories;   // "tab.json"
};

// The shipped template numbers, ascending.
std::vector<qint64> shippedTemplateNumbers();

PackPlan makePackPlan();
