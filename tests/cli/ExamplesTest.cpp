// The README's command lines and every job's own examples work as written: run by bash in
// one folder, in order, so an example may read what an earlier one wrote.
#include "cli/CommandLine.h"
#include "support/RunProgram.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The "velunor ..." lines (and "source <(velunor ...)") of the README's sh blocks, continuation
// lines joined.
QStringList readmeCommandLines(const QString& markdown) {
    QStringList lines;
    bool inShell = false;
    QString pending;
    for (const QString& raw : markdown.split('\n')) {
        if (raw.startsWith("```")) {
            inShell = !inShell && raw.trimmed() == "```sh";
            continue;
        }
        if (!inShell)
            continue;
        QString line = pending.isEmpty() ? raw : pending + ' ' + raw.trimmed();
        if (line.endsWith('\\')) {
            line.chop(1);
            pending = line.trimmed();
            continue;
        }
        pending.clear();
        if (line.startsWith("velunor ") || line.startsWith("source <(velunor "))
            lines << line;
    }
    return lines;
}

// The job a command line runs: the word after the first "velunor".
QString verbOf(const QString& line) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("velunor +([a-z-]+)")).match(line);
    return m.hasMatch() ? m.captured(1) : QString();
}

TEST(Examples, TheReadmesAndEveryJobsOwnRunAsWritten) {
    CommandLine::registerBuiltInCommands();
    QFile readme(QStringLiteral(VELUNOR_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QStringList fromReadme = readmeCommandLines(QString::fromUtf8(readme.readAll()));

    QStringList lines;
    QStringList documented;
    for (const QString& line : fromReadme) {
        const QString verb = verbOf(line);
        documented << verb;
        // Jobs that this build does not have yet are left to the build that has them.
        if (CommandLine::isCommand(verb))
            lines << line;
    }
    for (const CommandLine::Command& job : CommandLine::commands()) {
        EXPECT_TRUE(documented.contains(job.verb))
            << "the README shows no example of velunor " << job.verb.toStdString();
        lines += job.examples;
    }
    ASSERT_FALSE(lines.isEmpty());

    QTemporaryDir work, home;
    // The photo the examples take as the user's own.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VELUNOR_SAMPLE_PORTRAIT), work.filePath("portrait.jpg")));
    // The jobs' own settings, with the binary first on the PATH.
    const RunOptions shell =
        velunorJobOptions({.env = {"PATH=" + QFileInfo(VELUNOR_BINARY).absolutePath() + ':' +
                                   qEnvironmentVariable("PATH")},
                           .folder = work.path(),
                           .timeoutMs = 180000},
                          home.path(), VELUNOR_TEST_BUNDLE);
    for (const QString& line : lines) {
        const ProgramRun bash = runProgram("bash", {"-o", "pipefail", "-c", line}, shell);
        ASSERT_FALSE(bash.timedOut) << line.toStdString();
        EXPECT_EQ(bash.status, 0) << line.toStdString() << "\n" << bash.err.toStdString();
    }
}

} // namespace
