/*
 * Writes each diagnostic line to a console stream and then to the registered sinks, all under one
 * mutex, so lines from different threads do not mix. It also turns doubles into text that reads
 * back as the same value.
 */
#include "Log.h"

#include <mutex>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace {
std::mutex& sinkMutex() {
    // Built on first use, so logging also works while other files' statics are still being
    // initialised.
    static std::mutex mutex;
    return mutex;
}
std::map<int, Log::Sink>& sinks() {
    static std::map<int, Log::Sink> all;
    return all;
}
std::atomic<bool> echo{true};
std::atomic<bool> echoToStderr{false};
int nextHandle = 1;
} // namespace

namespace Log {

void line(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::lock_guard lock(sinkMutex());
    // This flag gates both streams; echoToStderr only chooses between them.
    if (echo.load()) {
        FILE* stream = echoToStderr.load() ? stderr : stdout;
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
        std::fputc('\n', stream);
        std::fflush(stream);
    }
    // Sinks run in handle order with the mutex held, so a sink must not call back into Log.
    for (auto& [handle, sink] : sinks())
        sink(text);
}

void line(const QString& text, const QString& item) { line(text + QLatin1Char(' ') + item); }

int addSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    const int handle = nextHandle++;
    sinks().emplace(handle, std::move(sink));
    return handle;
}

void setEchoToStderr(bool toStderr) { echoToStderr.store(toStderr); }

void removeSink(int handle) {
    std::lock_guard lock(sinkMutex());
    sinks().erase(handle);
}

void setEchoToStdout(bool on) { echo.store(on); }

} // namespace Log

QString formatNumber(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan")
                                 : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    // 300 comes out as "300" and gains ".0"; "1e+30" stays, since a suffix there would spoil the
    // exponent.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
