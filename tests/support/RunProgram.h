#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <sys/resource.h>
#include <vector>

// Runs a program in its own process as a user would, and answers what it did. One helper for
// every test that starts the app's binary (or another program) and reads its results.

// What a run answered.
struct ProgramRun {
    int status = -1;       // the exit code; -1 unless the program ended by itself
    QByteArray out;        // standard output as it was written
    QString err;           // standard error as text (or why the program did not start)
    bool timedOut = false; // killed when the timeout passed
    bool crashed = false;  // ended by a signal, or never started

    QString outText() const { return QString::fromUtf8(out); }
};

struct RunOptions {
    // VELUNOR_HOME for a run of the app's binary (runVelunor): a fresh folder for this run when
    // empty. Other programs get the test's own environment for it.
    QString home;
    // NAME=value settings over the test's own environment (later ones win), after the names
    // in `unset` are taken out of it.
    QStringList env;
    QStringList unset;
    QString folder;                  // the working folder; the test's own when empty
    std::optional<QByteArray> input; // standard input; without it, reading finds its end at once
    QString stdoutFile;              // standard output goes into this file instead of `out`
    int timeoutMs = 120000;
    rlim_t fileSizeLimit = 0; // > 0: as if the disk refused files past this size ("File too large")
    // Runs under script(1): the program draws on a terminal, and `out` holds what the terminal
    // showed, standard output and error together.
    bool terminal = false;
    bool forwardErrors = false; // standard error goes to the test's own, as it comes
};

// A program started and not yet waited for, for runs side by side.
class StartedProgram {
public:
    StartedProgram(const QString& program, const QStringList& args, const RunOptions& options = {});
    // Waits for the end (or the timeout) and answers what the run did.
    ProgramRun finish();

private:
    std::unique_ptr<QProcess> process_;
    RunOptions options_;
    QString startError_;
};

ProgramRun runProgram(const QString& program, const QStringList& args,
                      const RunOptions& options = {});
// Arguments as raw bytes, which need not be UTF-8 text (QProcess passes only text): the program
// is started through bash with every argument quoted byte for byte.
ProgramRun runProgramWithBytes(const QString& program, const std::vector<QByteArray>& args,
                               const RunOptions& options = {});

// Settings for the app's binary run as a job: `options.home` (else `freshHome`) as its
// VELUNOR_HOME, `bundle` as its VELUNOR_BUNDLE, the offscreen platform and the default scale.
// A name in `options.unset` is left out instead; `options.env` goes over them.
RunOptions velunorJobOptions(RunOptions options, const QString& freshHome, const QString& bundle);

#ifdef VELUNOR_BINARY
// The app's own binary run as a job.
inline ProgramRun runVelunor(const QStringList& args, const RunOptions& options = {}) {
    const QTemporaryDir fresh;
    return runProgram(
        QStringLiteral(VELUNOR_BINARY), args,
        velunorJobOptions(options, fresh.path(), QStringLiteral(VELUNOR_TEST_BUNDLE)));
}
inline ProgramRun runVelunorWithBytes(const std::vector<QByteArray>& args,
                                      const RunOptions& options = {}) {
    const QTemporaryDir fresh;
    return runProgramWithBytes(
        QStringLiteral(VELUNOR_BINARY), args,
        velunorJobOptions(options, fresh.path(), QStringLiteral(VELUNOR_TEST_BUNDLE)));
}
#endif
