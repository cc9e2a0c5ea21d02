/*
 * Runs the built program as a child process on targets it cannot or must not write, and checks the
 * exit status, the reason given on standard error and the bytes left in the old file. A test
 * usually lays down a file with put, starts a job through velunor and reads the file back with
 * contents. The failures are real ones, made with a file size limit, a tiny mounted disk,
 * permission bits, special files and /dev/full. Each test has its own home and work folders, so
 * nothing carries over from one to the next.
 */
#include "support/FailingDisk.h"
#include "support/QrRead.h"
#include "support/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

// Jobs whose output cannot be written must fail, say why and leave the old file as it was.
namespace {

class FailingWrites : public ::testing::Test {
protected:
    // A failed assertion or a skip here keeps the test body from running. The bundle file is
    // looked for because the create jobs use template 100001 unless told otherwise.
    void SetUp() override {
        ASSERT_TRUE(home.isValid() && work.isValid());
        if (!QFileInfo::exists(QStringLiteral(VELUNOR_TEST_BUNDLE "/data100001.json")))
            GTEST_SKIP() << "template pack not in the bundle yet";
    }

    // `fileSizeLimit` > 0 runs the job as if the disk refused files past that size.
    ProgramRun velunor(const QStringList& args, rlim_t fileSizeLimit = 0,
                       const QString& standardOutputFile = {}) {
        // With no standardOutputFile the job's output comes back in ProgramRun::out. Tests name
        // /dev/full to make its writes fail for lack of space.
        return runVelunor(args, {.home = home.path(),
                                 .stdoutFile = standardOutputFile,
                                 .fileSizeLimit = fileSizeLimit});
    }

    // An `out` of "-" sends the picture to standard output. The text "hi" is what the QR reading
    // test expects back.
    static QStringList createInto(const QString& out, const QString& templateId = "100001") {
        return {"create", "text", "--text", "hi", "--template", templateId, "--out", out};
    }

    // The file is closed when put returns, so the bytes are on disk before a job starts.
    // ASSERT_TRUE leaves only this function, not the calling test.
    static void put(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The marker differs from everything the tests store, so a file that has vanished fails the
    // comparison and is not mistaken for an empty one.
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir home;
    QTemporaryDir work;
};

TEST_F(FailingWrites, ARefusedWriteFailsAndKeepsTheOldFileForStillAndAnimatedCodes) {
    struct Case {
        const char* file;
        const char* templateId;
    };
    for (const Case c : {Case{"out.png", "100001"}, Case{"out.gif", "200001"}}) {
        const QString path = work.filePath(c.file);
        put(path, "precious");
        // The limit is 512 bytes, well above the 8 bytes of "precious" but too small for the new
        // picture, so the write is refused partway.
        const ProgramRun run = velunor(createInto(path, c.templateId), 512);
        EXPECT_EQ(run.status, 2) << c.file << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("File too large")) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("wrote")) << run.out.toStdString();
        EXPECT_EQ(contents(path), "precious") << c.file;
    }
}

TEST_F(FailingWrites, AFullDiskFailsWithTheSystemsReason) {
    // The disk holds 65536 bytes and the filler takes 61440, which leaves less than 4096 for the
    // new picture beside the old file. The old file goes in first, while there is still room.
    SmallDisk disk(QStringLiteral("size=64k"));
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    put(disk.filePath("out.png"), "precious");
    put(disk.filePath("filler"), QByteArray(60 * 1024, 'f'));
    const ProgramRun run = velunor(createInto(disk.filePath("out.png")));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("No space left on device")) << run.err.toStdString();
    EXPECT_EQ(contents(disk.filePath("out.png")), "precious");
}

TEST_F(FailingWrites, TargetsThatAreNotFilesOrFoldersThatCannotTakeOneAreRefused) {
    const QString pipe = work.filePath("pipe");
    // Nothing reads from this pipe, so simply opening it for writing would block. The job has to
    // look at the kind of file first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        QString out;
        QString says;
    };
    // The last case names a folder that is missing: the job reports it and does not create it.
    const Case cases[] = {
        {pipe, "is not a regular file"},
        {QStringLiteral("/dev/null"), "is not a regular file"},
        {work.path(), "is a folder, not a file"},
        {work.filePath("no/such/folder.png"), "does not exist"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = velunor(createInto(c.out));
        EXPECT_EQ(run.status, 2) << c.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.says))
            << c.out.toStdString() << ": " << run.err.toStdString();
    }
    // Moving a finished temporary onto the pipe's name would leave a regular file there, which the
    // exit status alone would not show.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is never replaced";
}

TEST_F(FailingWrites, AReadOnlyFolderIsReportedAsSuch) {
    SmallDisk disk(QStringLiteral("size=64k"));
    QString folder;
    // Permission bits do not stop root, so root needs a file system mounted read-only, while other
    // users get a folder with mode 0555.
    if (::getuid() != 0) {
        folder = work.filePath("locked");
        QDir(work.path()).mkdir("locked");
        // The old file must exist before the folder is locked, since no file can be created in it
        // afterwards.
        put(folder + "/out.png", "precious");
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    } else if (disk.isMounted()) {
        folder = disk.path();
        put(folder + "/out.png", "precious");
        ASSERT_TRUE(disk.makeReadOnly());
    } else {
        GTEST_SKIP() << "running as root without the right to mount";
    }
    const ProgramRun run = velunor(createInto(folder + "/out.png"));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("is read-only")) << run.err.toStdString();
    // Once this is checked the folder is made writable again, or QTemporaryDir could not delete
    // the file inside it.
    EXPECT_EQ(contents(folder + "/out.png"), "precious");
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(FailingWrites, StandardOutputTakesThePictureAndAFullOneFailsTheJob) {
    const ProgramRun toPipe = velunor(createInto(QStringLiteral("-")));
    ASSERT_EQ(toPipe.status, 0) << toPipe.err.toStdString();
    // Any text ahead of the PNG signature would make this image null.
    const QImage image = QImage::fromData(toPipe.out, "PNG");
    ASSERT_FALSE(image.isNull()) << "standard output carries the PNG and nothing else";
    EXPECT_EQ(readQr(image).value_or(QString()), QStringLiteral("hi"));

    // One job prints text and the other picture bytes, so both kinds of output must notice the
    // failed write.
    for (const QStringList& args : {QStringList{"templates"}, createInto(QStringLiteral("-"))}) {
        const ProgramRun full = velunor(args, 0, QStringLiteral("/dev/full"));
        EXPECT_EQ(full.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(full.err.contains("No space left on device")) << full.err.toStdString();
    }
}

// A job whose report cannot be delivered has failed, and a failed job changes nothing: the
// file is put in place only once the report is out.
TEST_F(FailingWrites, AReportThatCannotBeDeliveredLeavesTheOldFile) {
    const QString png = work.filePath("x.png");
    const QString pdf = work.filePath("x.pdf");
    put(png, "precious png");
    put(pdf, "precious pdf");
    // The first job reports in plain text, the second in JSON. Both reports go to standard output,
    // which is full.
    const struct {
        QStringList args;
        QString file;
        QByteArray before;
    } cases[] = {
        {createInto(png), png, "precious png"},
        {{"pdf", VELUNOR_SAMPLE_PORTRAIT, "--out", pdf, "--json"}, pdf, "precious pdf"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = velunor(c.args, 0, QStringLiteral("/dev/full"));
        EXPECT_EQ(run.status, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("No space left on device")) << run.err.toStdString();
        EXPECT_EQ(contents(c.file), c.before) << c.file.toStdString();
    }
    // The temporaries begin with a dot, so without QDir::Hidden this list would be empty whatever
    // the job left behind.
    EXPECT_TRUE(QDir(work.path()).entryList({".*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

// Under `ulimit -f` the job is not ended by the signal: it says "File too large", keeps the old
// file and leaves no temporary behind.
TEST_F(FailingWrites, AFileSizeLimitIsReportedNotASilentDeath) {
    const QString png = work.filePath("x.png");
    put(png, "precious");
    // After -c, bash takes the next argument as $0, here the program, and the rest as $@. exec
    // puts the program in the shell's place, so the status seen is its own. In bash, `ulimit -f 1`
    // means 1024 bytes.
    const QStringList args = QStringList{"-c", "trap - XFSZ; ulimit -f 1; exec \"$0\" \"$@\"",
                                         QStringLiteral(VELUNOR_BINARY)} +
                             createInto(png);
    const ProgramRun run = runProgram(
        QStringLiteral("bash"), args,
        velunorJobOptions({.home = home.path()}, home.path(), QStringLiteral(VELUNOR_TEST_BUNDLE)));
    EXPECT_FALSE(run.crashed) << run.err.toStdString();
    EXPECT_EQ(run.status, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("File too large")) << run.err.toStdString();
    EXPECT_EQ(contents(png), "precious");
    EXPECT_TRUE(QDir(work.path()).entryList({".*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A read-only file is refused as cp refuses it; a link is written through only to a file the
// job would write under that name.
TEST_F(FailingWrites, ReadOnlyFilesAndLinksToOtherKindsOfFileAreLeftAlone) {
    const QString locked = work.filePath("locked.png");
    put(locked, "precious");
    ::chmod(QFile::encodeName(locked).constData(), 0444);
    const QString startup = work.filePath(".bashrc");
    put(startup, "export PATH");
    // QFile::link takes the target first and the link's name second, so report.png leads to
    // .bashrc.
    QFile::link(startup, work.filePath("report.png"));
    const QString picture = work.filePath("real.png");
    put(picture, "old picture");
    QFile::link(picture, work.filePath("latest.png"));

    // The folder is writable, so a rename over the file would succeed despite its 0444 mode. The
    // refusal has to come from looking at the file itself.
    const ProgramRun readOnly = velunor(createInto(locked));
    EXPECT_EQ(readOnly.status, 2);
    EXPECT_TRUE(readOnly.err.contains("is read-only")) << readOnly.err.toStdString();
    EXPECT_EQ(contents(locked), "precious");

    // The name given ends in .png, but the ending that counts is that of the link's target,
    // .bashrc.
    const ProgramRun toStartup = velunor(createInto(work.filePath("report.png")));
    EXPECT_EQ(toStartup.status, 2);
    EXPECT_TRUE(toStartup.err.contains("does not end in .png")) << toStartup.err.toStdString();
    EXPECT_EQ(contents(startup), "export PATH");

    const ProgramRun throughLink = velunor(createInto(work.filePath("latest.png")));
    EXPECT_EQ(throughLink.status, 0) << throughLink.err.toStdString();
    // A rename onto the link's own name would turn it into a regular file and leave real.png
    // untouched. "old picture" is no image, so real.png loads only if it was rewritten.
    EXPECT_TRUE(QFileInfo(work.filePath("latest.png")).isSymLink());
    EXPECT_FALSE(QImage(picture).isNull()) << "the link's target took the picture";
}

} // namespace
