/*
 * Keeps held codes until they have left the picture. hold starts a code's frame count and timer;
 * frameSeen restarts both when the code is seen and otherwise counts up.
 */
#include "ActedCodes.h"

#include <QSet>

namespace {
int& releaseDelay() {
    static int ms = 800;
    return ms;
}
} // namespace

void ActedCodes::setReleaseDelay(int ms) {
    releaseDelay() = ms;
}

void ActedCodes::hold(const QString& text) {
    Held& h = held_[text];
    h.missingFrames = 0;
    h.lastSeen.start();
}

bool ActedCodes::frameSeen(const QList<DetectedCode>& codes) {
    if (held_.isEmpty())
        return false;
    QSet<QString> inFrame;
    for (const DetectedCode& code : codes)
        inFrame.insert(code.text);
    bool released = false;
    for (auto it = held_.begin(); it != held_.end();) {
        if (inFrame.contains(it.key())) {
            it->missingFrames = 0;
            it->lastSeen.start();
            ++it;
        } else if (++it->missingFrames >= kMissingFrames &&
                   it->lastSeen.elapsed() >= releaseDelay()) {
            // Both limits must be met. At 30 frames a second six misses take about 200 ms, so the
            // 800 ms delay decides; at 5 a second they take about 1200 ms, so the count does.
            it = held_.erase(it);
            released = true;
        } else {
            ++it;
        }
    }
    return released;
}
