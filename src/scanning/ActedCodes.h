#pragma once

#include "platform/CodeDetector.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

// The codes a scanner has acted on and that may still be in front of the camera. On the
// desktop nothing covers the scanner once a link is opened, so a code left in view would
// be acted on again at every frame; a held code is ignored until it has been missing
// from the picture for a while (several frames in a row and some time, so one blurred
// frame does not count as leaving) or until the person asks to scan again.
class ActedCodes {
public:
    void hold(const QString& text);
    bool isHeld(const QString& text) const { return held_.contains(text); }
    bool isEmpty() const { return held_.isEmpty(); }
    void clear() { held_.clear(); }
    void release(const QString& text) { held_.remove(text); }

    // One processed camera frame with the codes read in it. Answers whether a held code
    // was let go by it.
    bool frameSeen(const QList<DetectedCode>& codes);

    // How long a held code must be missing before it counts as gone, besides the frames.
    static void setReleaseDelay(int ms);
    static constexpr int kMissingFrames = 6;

private:
    struct Held {
        int missingFrames = 0;
        QElapsedTimer lastSeen;
    };
    QHash<QString, Held> held_;
};
