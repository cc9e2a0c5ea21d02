#include "support/RunProgram.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The scanner tests' pictures (cleaned up: this folder has no fixtures of its own).
const QString kFixtures =
    QDir::cleanPath(QStringLiteral(VELUNOR_TEST_FIXTURES "/../../scanning/fixtures")) +
    QLatin1Char('/');

// A fresh home and no display at all: scanning files needs none.
ProgramRun scan(const QStringList& args) {
    return runVelunor(QStringList{"scan"} + args,
                      {.unset = {"DISPLAY", "QT_QPA_PLATFORM"}, .timeoutMs = 60000});
}

} // namespace

TEST(ScanJob, PrintsEachCodeOnItsOwnLineAndMultiLineTextsAsTheyAre) {
    const ProgramRun r =
        scan({kFixtures + "qr_two_codes.png", kFixtures + "qr_vcard.png", kFixtures + "ean13.png"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_GE(lines.size(), 2);
    const QByteArray twoCodes = lines[0] + "|" + lines[1];
    EXPECT_TRUE(twoCodes == "first code|second code" || twoCodes == "second code|first code")
        << r.out.constData();
    EXPECT_EQ(r.out.mid(r.out.indexOf("BEGIN")),
              "BEGIN:VCARD\nVERSION:3.0\nN:Doe;John;;;\nTEL;TYPE=CELL:+15551234567\n"
              "EMAIL;TYPE=WORK:john@example.com\nEND:VCARD\n4006381333931\n");
}

TEST(ScanJob, JsonGivesFileKindTextAndCorners) {
    const QString file = kFixtures + "code93.png";
    const ProgramRun r = scan({"--json", file});
    EXPECT_EQ(r.status, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(o["file"].toString(), file);
    EXPECT_EQ(o["kind"].toString(), "Code 93");
    EXPECT_EQ(o["text"].toString(), "HELLO-93");
    EXPECT_EQ(o["corners"].toArray().size(), 4);
}

TEST(ScanJob, ExitStatuses) {
    struct Case {
        QStringList args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {{kFixtures + "no_code_stripes.png"}, 1, "no code found"},
        {{kFixtures + "missing.png"}, 2, "cannot read"},
        {{kFixtures + "ean13.png", kFixtures + "missing.png"}, 2, "cannot read"},
        {{}, 2, "no picture file given"},
        {{"--bogus", kFixtures + "ean13.png"}, 2, "unknown option"},
        {{VELUNOR_BINARY}, 2, "cannot read"}, // a file that is no picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun r = scan(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        if (c.status != 0 && !c.args.contains(kFixtures + "ean13.png"))
            EXPECT_TRUE(r.out.isEmpty());
    }
}
