/*
 * Runs the preference store against real files in a temporary folder, several times by writing
 * with one Preferences object and reading back with a second one on the same path, which stands in
 * for a restart. The tests cover typed values, half-written and unreadable files, a flush that
 * fails, and a pipe or device standing where the JSON file belongs.
 */
#include "platform/Preferences.h"
#include "platform/Locations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    // Removed with the fixture, and gtest builds a fresh fixture for each test, so no file carries
    // over from one test to the next.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }
};

TEST_F(PreferencesTest, ValuesKeepTheirKindAcrossARestartOfTheStore) {
    {
        Preferences prefs(path());
        prefs.setBool(QStringLiteral("hasLaunchedBefore"), true);
        prefs.setInteger(QStringLiteral("AppOpenCount"), 7);
        prefs.setReal(QStringLiteral("ratio"), 2.5);
        prefs.setText(QStringLiteral("name"), QStringLiteral("Ünïcode ✅"));
        // The length is given because the bytes start with a zero: read as a C string they would
        // make an empty array.
        prefs.setData(QStringLiteral("savedSignatures"), QByteArray("\x00\x01\xff", 3));
        ASSERT_TRUE(prefs.flush());
    }
    Preferences again(path());
    EXPECT_TRUE(again.boolValue(QStringLiteral("hasLaunchedBefore")));
    EXPECT_EQ(again.integerValue(QStringLiteral("AppOpenCount")), 7);
    EXPECT_EQ(again.realValue(QStringLiteral("ratio")), 2.5);
    EXPECT_EQ(again.textValue(QStringLiteral("name")), QStringLiteral("Ünïcode ✅"));
    EXPECT_EQ(again.dataValue(QStringLiteral("savedSignatures")), QByteArray("\x00\x01\xff", 3));
}

TEST_F(PreferencesTest, AbsentAndMistypedValuesReadAsNoValue) {
    Preferences prefs(path());
    EXPECT_FALSE(prefs.boolValue(QStringLiteral("hasLaunchedBefore")));
    EXPECT_FALSE(prefs.integerValue(QStringLiteral("AppOpenCount")));
    prefs.setReal(QStringLiteral("AppOpenCount"), 3.5);
    EXPECT_FALSE(prefs.integerValue(QStringLiteral("AppOpenCount"))) << "a real is not an integer";
    prefs.setInteger(QStringLiteral("IS_NEED_TO_ASK_RATING"), 1);
    EXPECT_TRUE(prefs.boolValue(QStringLiteral("IS_NEED_TO_ASK_RATING")))
        << "a number reads as Boolean";
    prefs.setText(QStringLiteral("flag"), QStringLiteral("true"));
    EXPECT_FALSE(prefs.boolValue(QStringLiteral("flag")));
}

TEST_F(PreferencesTest, InterruptedWriteLeavesTheLastGoodFile) {
    {
        Preferences prefs(path());
        prefs.setBool(QStringLiteral("hasLaunchedBefore"), true);
        ASSERT_TRUE(prefs.flush());
    }
    // A writer that died mid-way leaves its temporary file behind; it must not be taken.
    for (const QString& leftover : QDir(dir.path()).entryList(QDir::Files))
        ASSERT_EQ(leftover, QStringLiteral("preferences.json"));
    // The name is the target's plus a suffix, and the text stops inside a JSON string, as a write
    // cut off partway would leave it.
    QFile half(path() + QStringLiteral(".XYZ123"));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write("{\"hasLaunchedBefore\": {\"type\": \"bo");
    half.close();

    Preferences again(path());
    EXPECT_TRUE(again.boolValue(QStringLiteral("hasLaunchedBefore")));
}

TEST_F(PreferencesTest, FailedWriteKeepsTheOldFileAndTheChanges) {
    {
        Preferences prefs(path());
        prefs.setInteger(QStringLiteral("AppOpenCount"), 1);
        ASSERT_TRUE(prefs.flush());
    }
    // Make the target unwritable by replacing its folder with a file.
    Preferences blocked(dir.filePath(QStringLiteral("sub/preferences.json")));
    // A plain file named sub makes it impossible to create a folder of that name, so the flush has
    // nowhere to write.
    QFile blocker(dir.filePath(QStringLiteral("sub")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    blocked.setInteger(QStringLiteral("AppOpenCount"), 2);
    EXPECT_FALSE(blocked.flush());
    EXPECT_EQ(blocked.integerValue(QStringLiteral("AppOpenCount")), 2);

    Preferences original(path());
    EXPECT_EQ(original.integerValue(QStringLiteral("AppOpenCount")), 1);
}

// Each unreadable file is set aside under its own name: a second one never replaces the first.
TEST_F(PreferencesTest, UnreadableFileIsKeptAsideNotOverwritten) {
    // The first is broken JSON; the second parses, but is an array where the store needs an
    // object. Both must count as unreadable.
    const QByteArray versions[] = {"{ not json", "[\"second\", \"bad\"]"};
    for (const QByteArray& bytes : versions) {
        // WriteOnly truncates whatever is at the path: the first version survives the second round
        // if the store has moved it aside by then.
        QFile bad(path());
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(bytes);
        bad.close();
        Preferences prefs(path());
        EXPECT_FALSE(prefs.boolValue(QStringLiteral("hasLaunchedBefore")));
    }
    const QFileInfo file(path());
    const QStringList aside =
        QDir(file.path())
            .entryList(QStringList{file.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 2) << aside.join(' ').toStdString();
    // Compared as a set, since the order and the suffixes of the set-aside names do not matter.
    QSet<QByteArray> kept;
    for (const QString& name : aside) {
        QFile f(QDir(file.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        kept.insert(f.readAll());
    }
    EXPECT_EQ(kept, (QSet<QByteArray>{versions[0], versions[1]}));
}

// A device or named pipe where the preferences belong is neither read (it would never end, or
// block the start) nor moved.
TEST_F(PreferencesTest, ADeviceOrPipeInPlaceOfTheFileIsLeftAloneAndReadsAsEmpty) {
    // Opening a pipe for reading blocks until a writer turns up, and none does here, so a store
    // that tried would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    Preferences fromPipe(path());
    EXPECT_FALSE(fromPipe.contains(QStringLiteral("hasLaunchedBefore")));
    EXPECT_TRUE(QFileInfo(path()).exists());
    QFile::remove(path());
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path()));
    Preferences fromZero(path());
    EXPECT_FALSE(fromZero.contains(QStringLiteral("hasLaunchedBefore")));
    // isSymLink looks at the link itself, so this fails if the link was moved or replaced by a
    // regular file.
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
}

} // namespace
