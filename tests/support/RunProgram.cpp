/*
 * Starts a program through QProcess with a prepared environment, and turns the way it ended into a
 * ProgramRun. The StartedProgram constructor does the launch and feeds standard input, and
 * finish() later waits and collects, so several programs can run between the two. A failed start
 * is kept in startError_ until finish() reports it. The other functions build on this pair: one
 * runs a program in a single call, one goes through bash for raw bytes, and one prepares options
 * for a job.
 */
#include "RunProgram.h"

#include <QProcessEnvironment>

#include <csignal>

namespace {

// The order decides who wins: inherited variables, then the sanitizer default, then removals, then
// settings. A name in both `unset` and `env` therefore ends up set.
QProcessEnvironment environmentFor(const RunOptions& options) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A started program runs with the sanitizer options of the test that starts it: Qt PDF
    // keeps a few bytes of a refused document until exit, which is not the program's leak.
    if (!env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (const QString& name : options.unset)
        env.remove(name);
    // Only the first '=' separates, so "A=b=c" sets A to "b=c".
    for (const QString& setting : options.env)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    return env;
}

// One argument for a shell, as it is: single quotes keep every byte but the quote itself.
QString singleQuoted(const QString& arg) {
    QString quoted = arg;
    // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// One argument for bash in ASCII, whatever its bytes: $'\xNN...'.
QString bytesQuoted(const QByteArray& arg) {
    QString quoted = QStringLiteral("$'");
    // The cast to uchar keeps bytes from 0x80 up from turning negative. Two padded digits are
    // written for each byte, so a newline becomes \x0a and cannot merge with what follows.
    for (const char byte : arg)
        quoted += QStringLiteral("\\x%1").arg(uchar(byte), 2, 16, QLatin1Char('0'));
    return quoted + QLatin1Char('\'');
}

} // namespace

StartedProgram::StartedProgram(const QString& program, const QStringList& args,
                               const RunOptions& options)
    : process_(std::make_unique<QProcess>()), options_(options) {
    QProcess& process = *process_;
    process.setProcessEnvironment(environmentFor(options));
    if (!options.folder.isEmpty())
        process.setWorkingDirectory(options.folder);
    if (!options.stdoutFile.isEmpty())
        process.setStandardOutputFile(options.stdoutFile);
    if (options.forwardErrors)
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The modifier runs in the child before the program is loaded, so the test's own limit and
    // signal handling stay as they were. An ignored signal stays ignored in the new program.
    if (const rlim_t limit = options.fileSizeLimit; limit > 0)
        process.setChildProcessModifier([limit] {
            // The write fails with EFBIG instead of the signal ending the program.
            std::signal(SIGXFSZ, SIG_IGN);
            // The current limits are read first so that the hard limit is passed back unchanged
            // and only the soft one moves.
            rlimit size{};
            getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = limit;
            setrlimit(RLIMIT_FSIZE, &size);
        });
    if (options.terminal) {
        // script takes the command as a single string for a shell, so each word is quoted to
        // survive being split again. Its -e option hands back the command's exit code.
        QStringList words{singleQuoted(program)};
        for (const QString& arg : args)
            words << singleQuoted(arg);
        process.start(
            QStringLiteral("script"),
            {QStringLiteral("-qec"), words.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
    } else {
        process.start(program, args);
    }
    if (!process.waitForStarted()) {
        startError_ = process.errorString();
        return;
    }
    if (options.input)
        process.write(*options.input);
    // Closing tells the program its input has ended, once pending bytes are written. Without it, a
    // program reading to the end would wait until the timeout.
    process.closeWriteChannel();
}

ProgramRun StartedProgram::finish() {
    ProgramRun run;
    QProcess& process = *process_;
    if (!startError_.isEmpty()) {
        run.crashed = true;
        run.err = QStringLiteral("could not start %1: %2").arg(process.program(), startError_);
        return run;
    }
    if (!process.waitForFinished(options_.timeoutMs)) {
        run.timedOut = true;
        process.kill();
        // The second wait lets the killed process end, so what it wrote before can still be
        // collected below.
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    } else {
        run.crashed = true;
    }
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ProgramRun runProgram(const QString& program, const QStringList& args, const RunOptions& options) {
    return StartedProgram(program, args, options).finish();
}

ProgramRun runProgramWithBytes(const QString& program, const std::vector<QByteArray>& args,
                               const RunOptions& options) {
    // With exec the program takes over bash's process, so its exit code, its signals and a kill at
    // the timeout apply to the program itself.
    QString line = QStringLiteral("exec ") + singleQuoted(program);
    for (const QByteArray& arg : args)
        line += QLatin1Char(' ') + bytesQuoted(arg);
    return runProgram(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), line}, options);
}

RunOptions velunorJobOptions(RunOptions options, const QString& freshHome, const QString& bundle) {
    const QString home = options.home.isEmpty() ? freshHome : options.home;
    QStringList defaults;
    // Defaults named in `unset` must be dropped here, because environmentFor applies settings
    // after removals and would put them back.
    for (const QString& setting :
         {QStringLiteral("VELUNOR_HOME=") + home, QStringLiteral("VELUNOR_BUNDLE=") + bundle,
          QStringLiteral("QT_QPA_PLATFORM=offscreen")})
        if (!options.unset.contains(setting.section('=', 0, 0)))
            defaults << setting;
    // Later settings replace earlier ones, so the caller's come after the defaults.
    options.env = defaults + options.env;
    // A scale set in the developer's shell would change every picture's size.
    options.unset << QStringLiteral("VELUNOR_SCALE");
    return options;
}
