#pragma once

#include "templates/Template.h"

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <optional>

// What pressing create makes of a checked payload and the chosen template: a finished
// still picture, a hand-over to the animated result, or a message for the user.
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

// Loads template `templateId` and styles `payload` with the create screen's profile of the
// styled renderer. Safe off the GUI thread.
CreateQRStyleResult styleCreatedCode(const QString& payload, qint64 templateId);
// The same, with a template already at hand.
CreateQRStyleResult styleCreatedCode(const QString& payload, const Template& templ);
