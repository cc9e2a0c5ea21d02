#pragma once

#include "templates/Template.h"

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <optional>

// The create screen's own way of dressing a payload in a template: error correction H,
// the template's background picture or colour (no white fall-back), a strict diagonal
// gradient, a centred square logo, and the frame with the code drawn straight into it.
struct CreateQRStyleResult {
    enum class Outcome {
        Still,    // `image` is the finished picture
        Animated, // the template plays a GIF behind the code: hand on payload and `templ`
        Failed,   // `message` is for the user
        Ended,    // drawing failed; nothing to show and nothing to say
    };
    Outcome outcome = Outcome::Ended;
    QImage image;
    std::optional<Template> templ;
    QString message;
};

namespace CreateQRMessage {
inline const QString loadFailed = QStringLiteral("Failed to load template");
inline const QString generateFailed = QStringLiteral("Failed to generate QR code");
} // namespace CreateQRMessage

// Loads template `templateId` and styles `payload` with it. Safe off the GUI thread.
// `scale` is the device pixel ratio of a framed result's canvas (the display's scale
// on screen); 0 picks the display's scale.
CreateQRStyleResult styleCreatedCode(const QString& payload, qint64 templateId, double scale = 0);
// The same, with a template already at hand.
CreateQRStyleResult styleCreatedCode(const QString& payload, const Template& templ,
                                     double scale = 0);

// The create screen's silent picture lookup: the base name of the last "/" component as a
// PNG at the top of the bundle, else in the folder named by the first component. Whatever
// extension the name carries, only PNG files are found; a file that does not load is
// missing. Logs nothing.
std::optional<QImage> createScreenImage(const QString& name);

// Where the code goes inside a frame picture of `frameSize`, edges clamped to 0..1 and
// right/bottom never left of/above left/top. May be empty (then no code is drawn).
QRectF createFrameRect(const Frame& frame, QSizeF frameSize);
