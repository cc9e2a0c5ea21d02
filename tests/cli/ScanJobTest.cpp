#include "support/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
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
    // The order of two codes within one picture is not fixed, so both orders pass.
    const QByteArray twoCodes = lines[0] + "|" + lines[1];
    EXPECT_TRUE(twoCodes == "first code|second code" || twoCodes == "second code|first code")
        << r.out.constData();
    // From the vCard on the output is compared whole: its line breaks stay, and the EAN-13 number
    // follows at once, which also shows that files are answered in the order given.
    EXPECT_EQ(r.out.mid(r.out.indexOf("BEGIN")),
              "BEGIN:VCARD\nVERSION:3.0\nN:Doe;John;;;\nTEL;TYPE=CELL:+15551234567\n"
              "EMAIL;TYPE=WORK:john@example.com\nEND:VCARD\n4006381333931\n");
}

TEST(ScanJob, JsonGivesFileKindTextAndCorners) {
    const QString file = kFixtures + "code93.png";
    const ProgramRun r = scan({"--json", file});
    EXPECT_EQ(r.status, 0);
    // Trimming drops the final line break, which would otherwise add an empty last line to the
    // split.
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
    // One unreadable picture makes the whole run a 2, even beside a good one.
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
        // A run given ean13.png may print that code before it fails, so silence is asked of the
        // other failing cases.
        if (c.status != 0 && !c.args.contains(kFixtures + "ean13.png"))
            EXPECT_TRUE(r.out.isEmpty());
    }
}

// A code's text may carry terminal controls (clear the screen, set the title, write the
// clipboard); so may a file's name. Both reach the terminal as readable escapes.
TEST(ScanJob, ControlCharactersFromCodesAndFileNamesAreEscaped) {
    const ProgramRun r = scan({kFixtures + "qr_terminal_escapes.png"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The backslashes are doubled: the output holds a readable \e and \x07, not the control bytes.
    EXPECT_EQ(r.out, "before\\e[2J\\e]0;owned\\x07after\n");

    // In JSON the same text survives: the line holds no raw escape byte, and parsing restores the
    // real controls.
    const ProgramRun json = scan({"--json", kFixtures + "qr_terminal_escapes.png"});
    EXPECT_FALSE(json.out.contains('\x1b'));
    // The word after stands in a literal of its own, as \x07 followed by an a would read as a
    // longer hex number.
    EXPECT_EQ(QJsonDocument::fromJson(json.out).object()["text"].toString(),
              "before\x1b[2J\x1b]0;owned\x07"
              "after");

    QTemporaryDir folder;
    const QString odd = folder.filePath("bad\x1b]52;c;aGk=\x07\nname.png");
    ASSERT_TRUE(QFile::copy(kFixtures + "no_code_stripes.png", odd));
    const ProgramRun named = scan({odd});
    // The status is 1, not 2: the file opens under its odd name, and the picture has no code.
    EXPECT_EQ(named.status, 1);
    EXPECT_FALSE(named.err.contains('\x1b'));
    EXPECT_FALSE(named.err.contains('\x07'));
    EXPECT_TRUE(named.err.contains("bad\\e]52;c;aGk=\\x07\\nname.png")) << named.err.toStdString();
}

// A binary Data Matrix: its bytes in base64 beside the text.
TEST(ScanJob, JsonCarriesTheBytesInBase64) {
    const ProgramRun r =
        scan({"--json", kFixtures + "kind_datamatrix_binary.png", kFixtures + "kind_aztec.png"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject binary = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(binary["kind"].toString(), "Data Matrix");
    // 11 is 3 + 6 + 2 bytes, given because of the zero byte inside.
    EXPECT_EQ(QByteArray::fromBase64(binary["bytes"].toString().toLatin1()),
              QByteArray("\xff\x00\x80"
                         "binary\x01\xfe",
                         11));
    const QJsonObject aztec = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(aztec["kind"].toString(), "Aztec");
    EXPECT_EQ(aztec["text"].toString(), "M1DOE/JOHN EABC123 LHRJFK");
    EXPECT_EQ(aztec["bytes"].toString(), QByteArray("M1DOE/JOHN EABC123 LHRJFK").toBase64());
}

// A few large pictures that only late passes read, among small ones the first reading reads:
// with fewer files than cores a large picture's passes run side by side on the idle cores,
// and every answer still comes in the order the files were given, a file with no code said
// in its place.
TEST(ScanJob, LargePicturesReadSideBySideAnswerInTheOrderGiven) {
    QTemporaryDir folder;
    const QImage inverted(kFixtures + "qr_inverted.png");
    auto large = [&](const QString& name, bool withCode) {
        QImage page(1700, 1300, QImage::Format_RGB32);
        page.fill(inverted.pixelColor(2, 2));
        if (withCode)
            QPainter(&page).drawImage((page.width() - inverted.width()) / 2,
                                      (page.height() - inverted.height()) / 2, inverted);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(page.save(path));
        return path;
    };
    const QStringList files = {large("first.png", true),  kFixtures + "ean13.png",
                               large("blank.png", false), kFixtures + "code93.png",
                               large("last.png", true),   kFixtures + "qr_text.png"};
    const ProgramRun r = scan(files);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              "light on dark\n4006381333931\nHELLO-93\nlight on dark\nTable 12, ask for Ana\n");
    EXPECT_EQ(r.err.count("no code found"), 1);
    EXPECT_TRUE(r.err.contains("blank.png")) << r.err.toStdString();
}
