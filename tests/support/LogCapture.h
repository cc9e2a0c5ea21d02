/*
 * Gathers log lines through a sink registered for the object's lifetime, with one mutex guarding
 * the list between the sink and its readers.
 */
#pragma once

#include "platform/Log.h"

#include <mutex>
#include <QStringList>

// Collects the diagnostic lines logged while it exists.
class LogCapture {
public:
    LogCapture() {
        handle_ = Log::addSink([this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_ << line;
        });
    }
    ~LogCapture() { Log::removeSink(handle_); }
    // The sink captures `this`, and a copy would remove the same handle a second time.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Matches a whole line exactly, not a part of one.
    bool contains(const QString& line) const { return lines().contains(line); }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
    int handle_ = 0;
};
