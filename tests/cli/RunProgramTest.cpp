// The helper every job test runs programs with: what it answers must be what happened, or
// a hung or crashed job would read as a finished one.
#include "support/RunProgram.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ProgramRun shell(const QString& script, const RunOptions& options = {}) {
    return runProgram("sh", {"-c", script}, options);
}

TEST(RunProgram, TellsAnEndFromATimeoutACrashAndAProgramThatNeverStarted) {
    const ProgramRun done = shell("printf 'out\\377'; printf 'err' >&2; exit 3");
    EXPECT_EQ(done.status, 3);
    EXPECT_EQ(done.out, QByteArray("out\xFF"));
    EXPECT_EQ(done.err, "err");
    EXPECT_FALSE(done.timedOut || done.crashed);

    // exec puts sleep in the shell's place, so the timeout meets the sleeping process itself, not
    // a shell with a child that could hold the output open. What was printed before the timeout is
    // kept.
    const ProgramRun hung = shell("printf early; exec sleep 30", {.timeoutMs = 3000});
    EXPECT_TRUE(hung.timedOut);
    EXPECT_FALSE(hung.crashed);
    EXPECT_EQ(hung.status, -1);
    EXPECT_EQ(hung.out, "early");

    // $$ is the shell's own process, so the program started is the one that dies of the signal.
    const ProgramRun killed = shell("kill -SEGV $$");
    EXPECT_TRUE(killed.crashed);
    EXPECT_FALSE(killed.timedOut);
    EXPECT_EQ(killed.status, -1);

    // A program that never started counts as crashed, with its path in err to tell it from a real
    // crash.
    const ProgramRun missing = runProgram("/no/such/program", {});
    EXPECT_TRUE(missing.crashed);
    EXPECT_EQ(missing.status, -1);
    EXPECT_TRUE(missing.err.contains("/no/such/program")) << missing.err.toStdString();
}

TEST(RunProgram, StandardInputIsGivenOrEndsAtOnce) {
    // The length is given because the zero byte would end a plain C string: 9 bytes up to the line
    // break, then 1 + 5 + 1 make 16.
    const QByteArray input("line one\n\0bytes\xFF", 16);
    EXPECT_EQ(runProgram("cat", {}, {.input = input}).out, input);
    // Without input a reader sees the end instead of waiting for the timeout.
    const ProgramRun none = runProgram("cat", {}, {.timeoutMs = 10000});
    EXPECT_FALSE(none.timedOut);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, QByteArray());
}

TEST(RunProgram, EnvironmentFolderAndOutputFileAreThoseAskedFor) {
    qputenv("RUN_PROGRAM_TEST_GONE", "inherited");
    qputenv("RUN_PROGRAM_TEST_KEPT", "inherited");
    QTemporaryDir folder;
    const ProgramRun run =
        shell("echo \"$RUN_PROGRAM_TEST_GONE|$RUN_PROGRAM_TEST_KEPT|$RUN_PROGRAM_TEST_SET|$PWD\"",
              {.env = {"RUN_PROGRAM_TEST_SET=a=b", "RUN_PROGRAM_TEST_KEPT=set"},
               .unset = {"RUN_PROGRAM_TEST_GONE", "RUN_PROGRAM_TEST_KEPT"},
               .folder = folder.path()});
    // The value with a second = arrives whole as a=b, and a variable named in both lists ends up
    // set, not removed.
    EXPECT_EQ(run.outText(), "|set|a=b|" + folder.path() + "\n");
    qunsetenv("RUN_PROGRAM_TEST_GONE");
    qunsetenv("RUN_PROGRAM_TEST_KEPT");

    const QString file = folder.filePath("out.txt");
    const ProgramRun toFile = shell("echo hi", {.stdoutFile = file});
    EXPECT_EQ(toFile.out, QByteArray());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "hi\n");
}

// Arguments reach the program as they were, through the shells that the byte and terminal
// forms go by: quotes, spaces, $ and backslashes are no syntax there.
TEST(RunProgram, ArgumentsArriveWholeThroughBashAndTheTerminal) {
    const std::vector<QByteArray> bytes{"caf\xE9", "it's", "a b", "$HOME", "\\n", "", "\xFF"};
    // printf repeats its format for each argument, so "a b" gives one pair of brackets if it
    // arrives whole, and the empty argument still gives [].
    std::vector<QByteArray> args{"[%s]"};
    QByteArray expected;
    for (const QByteArray& arg : bytes) {
        args.push_back(arg);
        expected += '[' + arg + ']';
    }
    EXPECT_EQ(runProgramWithBytes("printf", args).out, expected);

    // The sh after the script becomes $0, so "$@" starts at it's. Without a terminal on both
    // outputs nothing is printed, while exit 4 comes either way.
    const ProgramRun terminal =
        runProgram("sh",
                   {"-c", "test -t 1 && test -t 2 && printf '[%s]' \"$@\"; exit 4", "sh", "it's",
                    "a b", "$HOME"},
                   {.terminal = true});
    EXPECT_EQ(terminal.status, 4);
    EXPECT_EQ(terminal.outText(), "[it's][a b][$HOME]");
}

TEST(RunProgram, AFileSizeLimitMakesWritesFailInsteadOfEndingTheProgram) {
    QTemporaryDir folder;
    // 4096 bytes against a limit of 1024: head fails with its own message and status, and the
    // shell lives on to echo that status, so the run itself ends with 0.
    const ProgramRun run = shell("head -c 4096 /dev/zero > big; echo $?",
                                 {.folder = folder.path(), .fileSizeLimit = 1024});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.outText(), "0\n");
    EXPECT_TRUE(run.err.contains("File too large")) << run.err.toStdString();
}

} // namespace
