/*
 * Stores a scan history in a temporary home and runs the history command on it, checking its
 * output, exit status and effect on the file. Each test starts again from the same three entries.
 * Within a test the runs share that file, so their order matters: the listing and searches come
 * before --clear.
 */
#include "support/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A home whose scan history holds three entries, newest first; one text carries a line break
// and a terminal escape.
class HistoryJob : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(home.path()).mkpath("config"));
        QFile file(historyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"entries":[
            {"text":"https://example.com/a","kind":"QR","time":"2026-03-04T05:06:09.000Z","source":"camera","bytes":""},
            {"text":"two\nlines\u001b[2J","kind":"Data Matrix","time":"2026-03-04T05:06:08.000Z","source":"label.png","bytes":""},
            {"text":"4006381333931","kind":"EAN-13","time":"2026-03-04T05:06:07.000Z","source":"camera","bytes":""}]})");
    }
    QString historyFile() const { return home.filePath("config/scanHistory.json"); }
    ProgramRun history(const QStringList& args) {
        // With DISPLAY and the Qt platform unset, the command has to work where there is no
        // screen.
        return runVelunor(QStringList{"history"} + args,
                          {.home = home.path(), .unset = {"DISPLAY", "QT_QPA_PLATFORM"}});
    }
    QTemporaryDir home;
};

} // namespace

TEST_F(HistoryJob, PrintsSearchesAndClears) {
    const ProgramRun all = history({});
    EXPECT_EQ(all.status, 0) << all.err.toStdString();
    // trimmed drops the last newline, which would otherwise give a fourth, empty item. A line
    // break printed raw from the second entry would also break the count of three.
    const QList<QByteArray> lines = all.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << all.out.constData();
    EXPECT_TRUE(lines[0].endsWith("\tQR\tcamera\thttps://example.com/a"));
    EXPECT_TRUE(lines[1].endsWith("\tData Matrix\tlabel.png\ttwo\\nlines\\e[2J"));
    EXPECT_FALSE(all.out.contains('\x1b'));

    // The search ignores case: EXAMPLE finds example.com and leaves out the other two entries.
    const ProgramRun json = history({"--json", "--search", "EXAMPLE"});
    EXPECT_EQ(json.status, 0);
    const QJsonArray found = QJsonDocument::fromJson(json.out).array();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].toObject()["text"].toString(), "https://example.com/a");
    EXPECT_EQ(found[0].toObject()["time"].toString(), "2026-03-04T05:06:09.000Z");

    // A search without a match exits with 1, apart from the 2 given for bad options.
    EXPECT_EQ(history({"--search", "nowhere"}).status, 1);

    const ProgramRun cleared = history({"--clear"});
    EXPECT_EQ(cleared.status, 0);
    EXPECT_TRUE(cleared.out.isEmpty());
    EXPECT_TRUE(cleared.err.contains("3 entries removed")) << cleared.err.toStdString();
    // An empty history is no failure: it exits with 0 and still prints valid JSON.
    const ProgramRun empty = history({"--json"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out.trimmed(), "[]");
}

TEST_F(HistoryJob, BadOptionsAndAnUnreadableFileAreSaid) {
    EXPECT_EQ(history({"--clear", "--json"}).status, 2);
    EXPECT_EQ(history({"stray"}).status, 2);
    EXPECT_EQ(history({"--search"}).status, 2);

    QFile file(historyFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\"entries\": [");
    // The object lives until the test ends, so it is closed here to get the cut-off JSON onto disk
    // before the job reads it.
    file.close();
    const ProgramRun r = history({});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("could not be read")) << r.err.toStdString();
    // The damaged file is kept under a new name, so its contents are not lost.
    EXPECT_EQ(QDir(home.filePath("config")).entryList({"scanHistory-unreadable-*.json"}).size(), 1);
}
