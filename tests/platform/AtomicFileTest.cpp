/*
 * Checks that a save either replaces its target completely or leaves the old bytes alone and
 * returns a text saying why; an empty text means success. Most tests put known bytes in place,
 * write under some hindrance, then compare the answer, the target and any temporaries left in the
 * folder. The hindrances are real ones from the system, such as size limits, small mounted disks,
 * permission bits and file locks, so some steps depend on running as root or are skipped.
 * Preferences are tested here too, as their failed writes must keep the old file in the same way.
 */
#include "platform/AtomicFile.h"
#include "platform/Preferences.h"
#include "support/FailingDisk.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

// The marker keeps a file that is missing or cannot be opened from passing for an empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Whatever went wrong, nothing half-written may stay behind in the folder.
QStringList leftovers(const QString& folder) {
    // Names that begin with a dot are listed only with the Hidden flag. The filter matches .tmp
    // anywhere in the name, not just at its end.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".tmp");
}

class AtomicFileTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString at(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(AtomicFileTest, ReplacesAndCreatesRegularFilesKeepingModeAndLinks) {
    put(at("old.txt"), "precious");
    ::chmod(QFile::encodeName(at("old.txt")).constData(), 0640);
    EXPECT_EQ(AtomicFile::write(at("old.txt"), "new"), QString());
    EXPECT_EQ(contents(at("old.txt")), "new");
    struct stat st {};
    ::stat(QFile::encodeName(at("old.txt")).constData(), &st);
    // The mask drops the file type bits, which st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
    // Written by root over another user's file, the file stays that user's.
    if (::getuid() == 0 && ::chown(QFile::encodeName(at("old.txt")).constData(), 4321, 4321) == 0) {
        EXPECT_EQ(AtomicFile::write(at("old.txt"), "newer"), QString());
        ::stat(QFile::encodeName(at("old.txt")).constData(), &st);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4321u);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }

    EXPECT_EQ(AtomicFile::write(at("fresh.bin"), QByteArray(100000, 'x')), QString());
    EXPECT_EQ(contents(at("fresh.bin")).size(), 100000);

    // A rename onto the link's own name would put a regular file in its place, so the write has to
    // land on what the link points to.
    QFile::link(at("old.txt"), at("link.txt"));
    EXPECT_EQ(AtomicFile::write(at("link.txt"), "through the link"), QString());
    EXPECT_TRUE(QFileInfo(at("link.txt")).isSymLink()) << "the link itself is kept";
    EXPECT_EQ(contents(at("old.txt")), "through the link");
    EXPECT_TRUE(leftovers(dir.path()).isEmpty()) << leftovers(dir.path()).join(' ').toStdString();
}

TEST_F(AtomicFileTest, TargetsThatAreNotRegularFilesAreRefusedAndLeftAlone) {
    // Opening a pipe for writing normally blocks until a reader comes, and none does here, so the
    // refusal must come before such an open or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(at("socket"));
    // sun_path is a fixed array. Strictly less leaves room for the closing zero, which the zeroed
    // address already provides, and a long temporary path stops here instead of overrunning it.
    ASSERT_LT(socketPath.size(), int(sizeof(address.sun_path)));
    std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    QDir(dir.path()).mkdir("folder");

    struct Case {
        QString path;
        QString says;
    };
    // Each text is only a part of the expected answer. The path in missing/ fails because its
    // folder does not exist, not because the file is new.
    const Case cases[] = {
        {at("pipe"), "is not a regular file"},
        {at("socket"), "is not a regular file"},
        {QStringLiteral("/dev/null"), "is not a regular file"},
        {at("folder"), "is a folder, not a file"},
        {at("missing/out.png"), "does not exist"},
        {QString(), "the file name is empty"},
    };
    for (const Case& c : cases) {
        const QString answer = AtomicFile::write(c.path, "bytes");
        EXPECT_TRUE(answer.contains(c.says))
            << c.path.toStdString() << ": " << answer.toStdString();
    }
    // A refusal alone is not enough: the pipe and the socket must still be what they were, not
    // regular files renamed over them.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(at("pipe")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::stat(socketPath.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    ::close(sock);
}

TEST_F(AtomicFileTest, AWriteTheSystemRefusesKeepsTheOldFileAndSaysWhy) {
    put(at("out.png"), "precious");
    QString answer;
    {
        // The limit covers only this block. The 64 KiB write is sixteen times what it allows, so
        // it fails partway through and not at the start.
        FileSizeLimit limit(4096);
        answer = AtomicFile::write(at("out.png"), QByteArray(64 * 1024, 'x'));
    }
    EXPECT_TRUE(answer.contains("File too large")) << answer.toStdString();
    EXPECT_EQ(contents(at("out.png")), "precious");
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

TEST_F(AtomicFileTest, AFullDiskKeepsTheOldFileAndSaysSo) {
    SmallDisk disk(QStringLiteral("size=64k"));
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    put(disk.filePath("out.png"), "precious");
    // 60 of the disk's 64 KiB are taken, so at most 4 remain and the 32 KiB write cannot fit.
    put(disk.filePath("filler"), QByteArray(60 * 1024, 'f'));
    const QString answer = AtomicFile::write(disk.filePath("out.png"), QByteArray(32 * 1024, 'x'));
    EXPECT_TRUE(answer.contains("No space left on device")) << answer.toStdString();
    EXPECT_EQ(contents(disk.filePath("out.png")), "precious");
    EXPECT_TRUE(leftovers(disk.path()).isEmpty());
}

TEST_F(AtomicFileTest, AReadOnlyFolderIsNamedAsSuch) {
    // Root writes through permission bits, so a read-only disk stands in for it there.
    SmallDisk disk(QStringLiteral("size=64k"));
    QString folder;
    if (::getuid() != 0) {
        // Mode 0555 forbids new entries in the folder while out.png itself stays writable, so it
        // is the folder that stands in the way. The mode is given back at the end so that the
        // temporary folder can be cleaned up.
        folder = at("locked");
        QDir(dir.path()).mkdir("locked");
        put(folder + "/out.png", "precious");
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    } else if (disk.isMounted()) {
        folder = disk.path();
        // The old file has to be there before the disk turns read-only.
        put(folder + "/out.png", "precious");
        ASSERT_TRUE(disk.makeReadOnly());
    } else {
        GTEST_SKIP() << "running as root without the right to mount";
    }
    const QString answer = AtomicFile::write(folder + "/out.png", "new");
    EXPECT_TRUE(answer.contains("is read-only")) << answer.toStdString();
    // The answer should name the cause, not pass on the system's bare error text.
    EXPECT_FALSE(answer.contains("Permission denied")) << answer.toStdString();
    EXPECT_EQ(contents(folder + "/out.png"), "precious");
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(AtomicFileTest, PreferencesThatCannotBeWrittenKeepTheOldFileAndStayPending) {
    const QString path = at("preferences.json");
    {
        // The first object is gone before the file is read and opened again below.
        Preferences prefs(path);
        prefs.setBool(QStringLiteral("hasLaunchedBefore"), true);
        ASSERT_TRUE(prefs.flush());
    }
    const QByteArray before = contents(path);
    Preferences prefs(path);
    // 8000 characters cannot fit under the 1024 byte limit set below.
    prefs.setText(QStringLiteral("savedSignatures"), QString(8000, QLatin1Char('s')));
    LogCapture log;
    {
        FileSizeLimit limit(1024);
        EXPECT_FALSE(prefs.flush());
    }
    EXPECT_EQ(contents(path), before) << "the old preferences survive a failed write";
    // Fatal, because last() must not be called on an empty list.
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().startsWith("Preferences could not be written: "));
    EXPECT_TRUE(log.lines().last().contains("File too large")) << log.lines().last().toStdString();

    // Nothing is set again in between, so this flush can only write the change that the failed one
    // kept.
    EXPECT_TRUE(prefs.flush()) << "the change is still pending and lands once writing works";
    // A new object reads the value back from disk and not from the memory of prefs.
    EXPECT_EQ(Preferences(path).textValue(QStringLiteral("savedSignatures"))->size(), 8000);
}

// A temporary whose writer died (killed mid-save) is stale; one a live writer still holds
// locked is not, and nothing that merely looks like a temporary is touched.
TEST_F(AtomicFileTest, TheSweepRemovesOnlyTemporariesNoLiveWriterHolds) {
    put(at("precious.txt"), "precious");
    struct Entry {
        const char* name;
        bool stale; // a temporary left by a dead writer
    };
    // The full form is a leading dot, velunor-, sixteen lower-case hex digits and .tmp with
    // nothing after it. Three names have it, and one of those is kept by its lock.
    const Entry entries[] = {
        {".velunor-0123456789abcdef.tmp", true},
        {".velunor-fedcba9876543210.tmp", true},
        {".velunor-00000000000000aa.tmp", false},   // locked below, as a live writer does
        {".notes.txt.0123456789abcdef.tmp", false}, // another program's temporary of that form
        {".notes.tmp", false},                      // no random part
        {"velunor-0123456789abcdef.tmp", false},    // not hidden
        {".velunor-0123456789ABCDEF.tmp", false},   // not our lower-case hex
        {".velunor-0123456789abcdef.tmp.keep", false},
    };
    for (const Entry& e : entries)
        put(at(e.name), "partial");
    // A link named like a temporary is left alone, and so is what it points to.
    QFile::link(at("precious.txt"), at(".velunor-1111111111111111.tmp"));
    // A flock lock belongs to the open file, not to the process, so the sweep's own open of this
    // name conflicts with it as it would with another program's lock.
    const int held = ::open(QFile::encodeName(at(".velunor-00000000000000aa.tmp")).constData(),
                            O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(AtomicFile::sweepStaleTemporaries(dir.path()), 2);
    for (const Entry& e : entries)
        EXPECT_EQ(QFileInfo::exists(at(e.name)), !e.stale) << e.name;
    // Asked of the link itself, since exists() would follow it to precious.txt.
    EXPECT_TRUE(QFileInfo(at(".velunor-1111111111111111.tmp")).isSymLink());
    EXPECT_EQ(contents(at("precious.txt")), "precious");

    ::close(held); // the writer dies: its temporary is stale now
    // Only the entry that was locked is left to remove; the names that do not fit are passed over
    // again.
    EXPECT_EQ(AtomicFile::sweepStaleTemporaries(dir.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(at(".velunor-00000000000000aa.tmp")));
}

// The next save into a folder clears what an interrupted one left there, whatever file it
// was saving, and its own temporary is never taken for a stale one.
TEST_F(AtomicFileTest, TheFirstWriteIntoAFolderSweepsItsStaleTemporaries) {
    const QString folder = at("Documents");
    ASSERT_TRUE(QDir().mkpath(folder));
    put(folder + "/old.pdf", "old");
    put(folder + "/.velunor-0123456789abcdef.tmp", "half a pdf");
    put(folder + "/.velunor-fedcba9876543210.tmp", "half a signature");

    // Neither stale temporary has anything to do with new.png; being in the same folder is enough.
    EXPECT_EQ(AtomicFile::write(folder + "/new.png", "new"), QString());
    EXPECT_EQ(contents(folder + "/new.png"), "new");
    EXPECT_EQ(contents(folder + "/old.pdf"), "old");
    EXPECT_TRUE(leftovers(folder).isEmpty()) << leftovers(folder).join(' ').toStdString();
}

// A file made read-only, and a link whose target is not a file that may be written, are left
// as they are, as cp leaves them without -f.
TEST_F(AtomicFileTest, ReadOnlyFilesAndLinksToWhatMayNotBeWrittenAreRefused) {
    // A rename needs rights on the folder only, so it would replace a 0444 file without complaint.
    // The refusal has to come from looking at the file's mode, which also makes it hold for root.
    put(at("locked.png"), "precious");
    ::chmod(QFile::encodeName(at("locked.png")).constData(), 0444);
    QFile::link(at("locked.png"), at("to-locked.png"));
    QFile::link(QStringLiteral("/dev/null"), at("to-device"));
    QFile::link(dir.path(), at("to-folder"));
    QFile::link(at("nowhere.png"), at("dangling.png"));
    put(at("notes.txt"), "notes");
    QFile::link(at("notes.txt"), at("to-text.png"));
    // Links are judged by their target: a .png name that leads to a .txt file is refused for the
    // ending, and a dangling link does not get its target created.
    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"locked.png", "is read-only"},
        {"to-locked.png", "points to"},
        {"to-text.png", "does not end in .png"},
        {"to-device", "is not a regular file"},
        {"to-folder", "is a folder"},
        {"dangling.png", "does not exist"},
    };
    for (const auto& c : cases) {
        const QString answer = AtomicFile::write(at(c.name), "new");
        EXPECT_TRUE(answer.contains(c.says)) << c.name << ": " << answer.toStdString();
    }
    EXPECT_EQ(contents(at("locked.png")), "precious");
    EXPECT_TRUE(QFileInfo(at("to-locked.png")).isSymLink());
    EXPECT_EQ(contents(at("notes.txt")), "notes");
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

// The temporary's name does not grow with the target's: a name a folder can hold can be written.
TEST_F(AtomicFileTest, ALongestNameIsWrittenAndWrittenInPiecesOnlyOnCommit) {
    // The name has 244 characters. A temporary built from it, with two dots, sixteen hex digits
    // and .tmp added, would have 266 and pass the usual limit of 255.
    const QString name = QString(240, QLatin1Char('n')) + QStringLiteral(".png");
    EXPECT_EQ(AtomicFile::write(at(name), "first"), QString());
    EXPECT_EQ(contents(at(name)), "first");

    // The pieces gather in a temporary: append as often as needed, then finish, then commit, and
    // only the commit touches the target.
    AtomicFile::Pending pending(at(name));
    ASSERT_TRUE(pending.append("second, "));
    ASSERT_TRUE(pending.append(QByteArray("in pieces")));
    ASSERT_TRUE(pending.finish());
    EXPECT_EQ(contents(at(name)), "first") << "nothing replaced before the commit";
    ASSERT_TRUE(pending.commit());
    EXPECT_EQ(contents(at(name)), "second, in pieces");
    {
        // Going out of scope without a commit drops the written piece and removes its temporary.
        AtomicFile::Pending dropped(at(name));
        dropped.append("never");
    }
    EXPECT_EQ(contents(at(name)), "second, in pieces");
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

// Every write to /dev/full fails as on a full disk, so this needs neither a mount nor special
// rights. The descriptor is handed over directly, so the error comes from writeAll's own write and
// not from QFile.
TEST(AtomicFileWriteAll, ReportsAFailingDescriptor) {
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    EXPECT_TRUE(AtomicFile::writeAll(full.handle(), "x").contains("No space left on device"));
}

} // namespace
