#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <mutex>

namespace CommandLine {

// A progress bar on standard error for jobs that work through many files or pages:
// "[#########           ] 12/40 pages, 0:07 left", redrawn in place. Silent when the stream
// is not a terminal, so logs and pipes get only the job's messages. Safe to step from
// several threads.
class Progress {
public:
    Progress(QString noun, int total, std::FILE* stream = stderr);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void step(int count = 1);
    bool shown() const { return terminal_; }

    // One state of the bar; `elapsedMs` is the time since the first step began.
    static QString line(int done, int total, const QString& noun, qint64 elapsedMs);

private:
    void draw(bool last);

    std::mutex mutex_;
    QString noun_;
    int total_;
    int done_ = 0;
    std::FILE* stream_;
    bool terminal_;
    QElapsedTimer clock_;
    qint64 drawnAt_ = -1;
};

} // namespace CommandLine
