#pragma once

#include "platform/HandOver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

// ThreadSanitizer runs our code several times slower: waits for background work stretch by
// this much in that build.
#ifdef VELUNOR_THREAD_SANITIZER
inline constexpr int kWaitStretch = 4;
#else
inline constexpr int kWaitStretch = 1;
#endif

// Runs the event loop until `done` holds or `timeoutMs` passes; answers `done()`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(qint64(timeoutMs) * kWaitStretch);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for `ms` milliseconds.
inline void spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
