#pragma once

#include <QImage>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// A plain stand-in for the app's styled renderer: it dresses a code with a
// template's colours and pictures the way the app does (background fill, dark
// module gradient, eye pictures, a logo with the modules under it hidden and the
// code grown to version 4 under it, a quiet zone of two modules, the frame
// rectangle, a GIF background under the code at 80 % opacity). Good enough to
// prove the pack's pictures and colours leave every code readable.
namespace PackComposer {

enum class LogoPlacement {
    Square,  // gallery: x 0.35, y 0.35, 0.3 × 0.3, inset 2
    Ellipse, // custom screen: ellipse in x 0.3, y 0.3, 0.4 × 0.4, inset 8
};

struct Options {
    LogoPlacement logo = LogoPlacement::Square;
    bool eyePictures = false;
};

// "RRGGBB" with an optional "#", else none.
std::optional<QColor> colour(const std::string& text);

// The still result: the code alone (300 × 300) or set into its frame picture.
// Transparent areas are flattened onto white, as a screen shows them.
QImage composeStill(const std::string& content, const nlohmann::json& record, const QString& bundle,
                    const Options& options = {});

// Every frame of the template's GIF background with a plain code laid over it at
// 80 % opacity in the template's start colour (black when it has none), as read
// back from the GIF file they make together.
std::vector<QImage> composeAnimated(const std::string& content, const nlohmann::json& record,
                                    const QString& bundle);

// The text of the one QR code both readers, ZXing and zbar, find in the picture and
// agree on; none when either finds none.
std::optional<std::string> decode(const QImage& image);

// "frames/a.png" -> "<bundle>/frames/a.png" when that file exists (the PNG lookup's
// folder step; a top-level file of the base name is tried first).
std::optional<QString> pngPath(const QString& bundle, const QString& picName);

} // namespace PackComposer
