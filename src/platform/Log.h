#pragma once

#include <QString>
#include <functional>

// Diagnostic lines: one line each on standard output, flushed at once.
// Tests install a sink to read what was logged.
namespace Log {

void line(const QString& text);
// "text item" written as two items separated by one space.
void line(const QString& text, const QString& item);

using Sink = std::function<void(const QString&)>;
// Adds a sink that sees every line (from any thread); returns its handle.
int addSink(Sink sink);
void removeSink(int handle);
// Silences standard output (for tests that only want to capture).
void setEchoToStdout(bool echo);
// Command-line jobs keep standard output for their result: their diagnostics go to
// standard error instead.
void setEchoToStderr(bool toStderr);

} // namespace Log

// Shortest decimal that round-trips, always with a fraction: 300 -> "300.0", 7.5 -> "7.5".
QString formatNumber(double value);
