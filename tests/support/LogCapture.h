#pragma once

#include "platform/Log.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

// Collects the diagnostic lines logged while it exists.
class LogCapture {
public:
    LogCapture() {
        handle_ = Log::addSink([this](const QString& line) {
            QMutexLocker lock(&mutex_);
            lines_ << line;
        });
    }
    ~LogCapture() { Log::removeSink(handle_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    bool contains(const QString& line) const { return lines().contains(line); }
    void clear() {
        QMutexLocker lock(&mutex_);
        lines_.clear();
    }

private:
    mutable QMutex mutex_;
    QStringList lines_;
    int handle_ = 0;
};
