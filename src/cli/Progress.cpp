#include "cli/Progress.h"

#include <unistd.h>

namespace CommandLine {

namespace {

constexpr int kBarWidth = 20;
// A terminal redrawn more often than this only flickers.
constexpr qint64 kRedrawMs = 100;
// Before this much work the rate says little about what is left.
constexpr qint64 kEstimateAfterMs = 500;

QString clockText(qint64 ms) {
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

Progress::Progress(QString noun, int total, std::FILE* stream)
    : noun_(std::move(noun)), total_(std::max(total, 1)), stream_(stream),
      terminal_(isatty(fileno(stream)) == 1) {
    clock_.start();
    if (terminal_)
        draw(false);
}

Progress::~Progress() {
    std::lock_guard lock(mutex_);
    // A job that stopped early leaves the bar where it was, on a line of its own.
    if (terminal_ && done_ < total_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
    }
}

QString Progress::line(int done, int total, const QString& noun, qint64 elapsedMs) {
    const int filled = total > 0 ? int(qint64(done) * kBarWidth / total) : kBarWidth;
    QString text = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                   QString(kBarWidth - filled, QLatin1Char(' ')) +
                   QStringLiteral("] %1/%2 %3").arg(done).arg(total).arg(noun);
    if (done >= total)
        return text + QStringLiteral(", done in ") + clockText(elapsedMs);
    if (done > 0 && elapsedMs >= kEstimateAfterMs)
        return text + QStringLiteral(", ") + clockText(elapsedMs * (total - done) / done) +
               QStringLiteral(" left");
    return text;
}

void Progress::step(int count) {
    if (!terminal_)
        return;
    std::lock_guard lock(mutex_);
    done_ = std::min(done_ + count, total_);
    const bool last = done_ == total_;
    if (last || drawnAt_ < 0 || clock_.elapsed() - drawnAt_ >= kRedrawMs)
        draw(last);
}

void Progress::draw(bool last) {
    drawnAt_ = clock_.elapsed();
    // "\r" and "erase to the end of the line": a shorter line leaves nothing behind.
    const QByteArray text =
        "\r" + line(done_, total_, noun_, drawnAt_).toUtf8() + "\x1b[K" + (last ? "\n" : "");
    std::fwrite(text.constData(), 1, size_t(text.size()), stream_);
    std::fflush(stream_);
}

} // namespace CommandLine
