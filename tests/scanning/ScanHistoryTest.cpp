#include "ScannerFakes.h"

#include "platform/Preferences.h"
#include "scanning/ScanHistory.h"
#include "support/WorkFolder.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace {

ScanRecord record(const QString& text, const QString& source = ScanHistory::kCamera,
                  QDateTime time = QDateTime::currentDateTimeUtc()) {
    return {text, QStringLiteral("QR"), time, source, text.toUtf8(), {}};
}

class ScanHistoryTest : public ::testing::Test, public WorkFolder {
protected:
    void SetUp() override { Preferences::standard().setBool(ScanHistory::kOffKey, false); }
    void TearDown() override {
        Preferences::standard().setBool(ScanHistory::kOffKey, false);
        // Written now: a flush left for the exit runs after the atomic writer's own statics.
        Preferences::standard().flush();
    }
    QString file() const { return path(ScanHistory::kFileName); }
    QStringList texts(const ScanHistory& h) const {
        QStringList out;
        for (const ScanRecord& r : h.entries())
            out << r.text;
        return out;
    }
};

} // namespace

// Newest first, read back whole by the next process; the same code held in front of the
// camera is one entry, the same code from a picture or a minute later another.
TEST_F(ScanHistoryTest, KeepsNewestFirstAndOneEntryForACodeHeldInView) {
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    {
        ScanHistory history(file());
        EXPECT_EQ(history.add(record("first", ScanHistory::kCamera, t0)), "");
        for (int frame = 1; frame <= 5; ++frame)
            history.add(record("held", ScanHistory::kCamera, t0.addMSecs(200 * frame)));
        history.add(record("held", "card.png", t0.addSecs(2)));
        history.add(record("held", "card.png", t0.addSecs(200)));
    }
    const ScanHistory reread(file());
    EXPECT_TRUE(reread.problem().isEmpty());
    EXPECT_EQ(texts(reread), (QStringList{"held", "held", "held", "first"}));
    EXPECT_EQ(reread.entries()[2].source, "camera");
    EXPECT_EQ(reread.entries()[2].time, t0.addMSecs(1000)); // renewed by the last frame
    EXPECT_EQ(reread.entries()[0].bytes, "held");
}

// Each change writes the whole list again, whether the entries came from the file or from
// this run, so what the next process reads is exactly what this one holds.
TEST_F(ScanHistoryTest, EveryChangeWritesWhatIsHeldAfterReadingTheFile) {
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    {
        ScanHistory first(file());
        for (const char* text : {"a", "b", "c", "d"})
            first.add(record(text, "pictures.png", t0));
    }
    ScanHistory history(file());
    ASSERT_EQ(texts(history), (QStringList{"d", "c", "b", "a"}));
    history.remove(1);
    history.add(record("e", ScanHistory::kCamera, t0.addSecs(1)));
    history.add(record("e", ScanHistory::kCamera, t0.addSecs(2)));
    history.remove(2);
    const auto times = [](const ScanHistory& h) {
        QList<QDateTime> out;
        for (const ScanRecord& r : h.entries())
            out << r.time;
        return out;
    };
    const ScanHistory reread(file());
    EXPECT_EQ(texts(reread), (QStringList{"e", "d", "a"}));
    EXPECT_EQ(texts(reread), texts(history));
    EXPECT_EQ(times(reread), times(history));
    EXPECT_EQ(reread.entries()[0].time, t0.addSecs(2));
    // The file is the compact document of the entries, as a reader of JSON expects it.
    QFile written(file());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(written.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(document.object().value("entries").toArray().size(), 3);
}

// A full history on disk (newest "9999" first) takes one more: the oldest goes.
TEST_F(ScanHistoryTest, AtMostTheLimitWithTheOldestDropped) {
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addDays(-1);
    QJsonArray full;
    for (int i = ScanHistory::kLimit - 1; i >= 0; --i)
        full.append(ScanHistory::toJsonObject(
            record(QString::number(i), ScanHistory::kCamera, t0.addSecs(i))));
    write(ScanHistory::kFileName, QJsonDocument(QJsonObject{{"entries", full}}).toJson());
    ScanHistory history(file());
    ASSERT_EQ(history.entries().size(), ScanHistory::kLimit);
    history.add(record("new"));
    const ScanHistory reread(file());
    ASSERT_EQ(reread.entries().size(), ScanHistory::kLimit);
    EXPECT_EQ(reread.entries().first().text, "new");
    EXPECT_EQ(reread.entries()[1].text, "9999");
    EXPECT_EQ(reread.entries().last().text, "1");
}

// Broken JSON or a wrong field: the file's bytes are kept under a name with the time, said
// in problem(), and what could be read goes on; the next write leaves the kept copy alone.
TEST_F(ScanHistoryTest, AnUnreadableFileIsSetAsideAndReported) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int readable;
    };
    const Case cases[] = {
        {"not JSON", "{\"entries\": [", 0},
        {"no list", "[1, 2]", 0},
        {"one bad entry",
         R"({"entries":[{"text":"kept","kind":"QR","time":"2026-01-02T03:04:05.000Z",)"
         R"("source":"camera"},{"text":7}]})",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& old : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(path(old));
        write(ScanHistory::kFileName, c.bytes);
        ScanHistory history(file());
        EXPECT_TRUE(history.problem().contains("could not be read"))
            << history.problem().toStdString();
        EXPECT_EQ(history.entries().size(), c.readable);
        const QStringList aside = QDir(dir.path()).entryList({"scanHistory-unreadable-*.json"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(history.problem().contains(aside[0]));
        history.add(record("new"));
        EXPECT_EQ(read(aside[0]), c.bytes);
        EXPECT_TRUE(ScanHistory(file()).problem().isEmpty());
    }
}

// A pipe or a folder where the file should be is neither read (it would never end) nor
// copied aside nor replaced: the history says so and writes nothing.
TEST_F(ScanHistoryTest, WhatIsNoFileIsLeftAloneAndSaid) {
    for (const char* kind : {"pipe", "folder"}) {
        SCOPED_TRACE(kind);
        QFile::remove(file());
        QDir(file()).removeRecursively();
        if (QLatin1String(kind) == QLatin1String("pipe"))
            ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkpath(file()));
        ScanHistory history(file());
        EXPECT_TRUE(history.problem().contains("could not be read"))
            << history.problem().toStdString();
        EXPECT_TRUE(history.entries().isEmpty());
        EXPECT_FALSE(history.add(record("new")).isEmpty());
        EXPECT_TRUE(QDir(dir.path()).entryList({"scanHistory-unreadable-*"}).isEmpty());
        EXPECT_EQ(QFileInfo(file()).isDir(), QLatin1String(kind) == QLatin1String("folder"));
    }
    QFile::remove(file());
}

TEST_F(ScanHistoryTest, WithHistoryOffNothingIsWritten) {
    Preferences::standard().setBool(ScanHistory::kOffKey, true);
    ScanHistory history(file());
    EXPECT_EQ(history.add(record("secret")), "");
    EXPECT_TRUE(history.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(ScanHistoryTest, SearchAndExportQuoteAsRfc4180Says) {
    ScanHistory history(file());
    const QDateTime t = QDateTime::fromString("2026-03-04T05:06:07.000Z", Qt::ISODateWithMs);
    history.add(record("plain", "a.png", t));
    history.add(record("say \"hi\", then\nleave", ScanHistory::kCamera, t.addSecs(1)));
    history.add(record("café", "b.png", t.addSecs(2)));
    EXPECT_EQ(history.search("CAF"), QList<int>{0});
    EXPECT_EQ(history.search("a.png"), QList<int>{2});
    EXPECT_EQ(history.search(""), (QList<int>{0, 1, 2}));
    EXPECT_EQ(history.toCsv(history.search("")),
              QByteArray("time,kind,source,text\r\n"
                         "2026-03-04T05:06:09.000Z,QR,b.png,caf\xc3\xa9\r\n"
                         "2026-03-04T05:06:08.000Z,QR,camera,\"say \"\"hi\"\", then\nleave\"\r\n"
                         "2026-03-04T05:06:07.000Z,QR,a.png,plain\r\n"));
    const QJsonArray json = QJsonDocument::fromJson(history.toJson({1})).array();
    ASSERT_EQ(json.size(), 1);
    EXPECT_EQ(json[0].toObject()["text"].toString(), "say \"hi\", then\nleave");
    EXPECT_EQ(json[0].toObject()["source"].toString(), "camera");
}

// Written through the atomic writer: no temporary is left beside the file, and a folder in the
// file's place (a write that cannot succeed) leaves the entries in memory and says why.
TEST_F(ScanHistoryTest, WritesAreAtomicAndFailuresSaid) {
    ScanHistory history(file());
    history.add(record("one"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"scanHistory.json"});
    QDir(dir.path()).mkdir("blocked.json");
    ScanHistory blocked(path("blocked.json"));
    EXPECT_FALSE(blocked.add(record("two")).isEmpty());
    EXPECT_EQ(blocked.entries().size(), 1);
}
