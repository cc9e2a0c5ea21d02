/*
 * Runs the ocr and pdf jobs on pictures of known text and judges the resulting PDFs with outside
 * tools: pdftotext for the words, qpdf for the structure. The fixture draws the pictures anew for
 * each test, and the tests make their PDFs from them with the pdf job before handing these to ocr.
 * The expected words come from the same constants the pages are drawn from. The tests of refused
 * runs also put a file at the output path and check that it survives unchanged.
 */
#include "platform/PdfDocument.h"
#include "support/RunProgram.h"
#include "support/TextPages.h"
#include "support/WorkFolder.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The comparisons are mostly word for word, so a change to these sentences changes both the drawn
// page and what is expected of it.
const QStringList kFirst{QStringLiteral("Meeting notes from the spring review."),
                         QStringLiteral("Budget approved for the new library.")};
// German with ß and ü, so reading it exactly calls for the deu language data as well as eng.
const QStringList kSecond{QStringLiteral("Die Straße wird im Frühling gebaut.")};

// WorkFolder supplies the folder and the helpers to name, read and write files in it. googletest
// builds a new fixture object for each test, so no test can rely on files left by another.
class OcrJob : public ::testing::Test, protected WorkFolder {
protected:
    // A failed assertion here keeps the test body from running, so a missing picture is not
    // mistaken for a fault in recognition.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(textPage(kFirst, 2.5).save(path("first.jpg"), "JPEG", 90));
        ASSERT_TRUE(textPage(kSecond, -1.5, {900, 200}).save(path("second.png")));
        QImage blank(600, 300, QImage::Format_RGB32);
        blank.fill(Qt::white);
        ASSERT_TRUE(blank.save(path("blank.png")));
    }
    // All runs within one test share this home, unlike runs that are given none.
    ProgramRun velunor(const QStringList& args) {
        return runVelunor(args, {.home = path("home"), .folder = dir.path(), .timeoutMs = 60000});
    }
    // The words pdftotext reads from `name`, in order.
    QStringList words(const QString& name) {
        // -raw keeps the words in the order in which they stand in the page content, and "-" sends
        // them to standard output.
        const ProgramRun run =
            runProgram("pdftotext", {"-raw", path(name), "-"}, {.timeoutMs = 30000});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return run.outText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    // qpdf exits with 0 only when it finds neither errors nor warnings.
    int qpdfCheck(const QString& name) {
        return runProgram("qpdf", {"--check", path(name)}, {.timeoutMs = 30000}).status;
    }
};

TEST_F(OcrJob, LaysTheTextOverEveryPageWithoutText) {
    ProgramRun run = velunor({"pdf", "first.jpg", "blank.png", "--out", "plain.pdf"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Makes sure the starting PDF holds no text, so any words found later must come from the ocr
    // job.
    ASSERT_TRUE(words("plain.pdf").isEmpty());

    run = velunor({"ocr", "plain.pdf", "--out", "searchable.pdf", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(report.value("pages").toInt(), 2);
    // The blank page counts as recognised too: it was read, though it adds no words.
    EXPECT_EQ(report.value("recognised").toInt(), 2);
    EXPECT_EQ(report.value("skipped").toInt(), 0);
    EXPECT_EQ(words("searchable.pdf"), wordsOf(kFirst));
    EXPECT_EQ(qpdfCheck("searchable.pdf"), 0);
    // The pictures are copied, not drawn again: the file grows only by its text.
    EXPECT_LT(read("searchable.pdf").size(), read("plain.pdf").size() * 105 / 100);
}

TEST_F(OcrJob, PdfJobReadsAsItMakesAndOcrLeavesTextAloneUnlessForced) {
    ProgramRun run = velunor({"pdf", "--ocr", "--lang", "eng+deu", "first.jpg", "second.png",
                              "blank.png", "--out", "made.pdf"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Pages follow the order of the arguments, so the expected words are simply joined, and the
    // blank page adds none.
    EXPECT_EQ(words("made.pdf"), wordsOf(kFirst) + wordsOf(kSecond));
    EXPECT_EQ(qpdfCheck("made.pdf"), 0);

    // The two pages with text are left as they are; the blank one is read.
    run = velunor({"ocr", "made.pdf", "--out", "again.pdf", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out).object().value("skipped").toInt(), 2);
    EXPECT_EQ(words("again.pdf"), wordsOf(kFirst) + wordsOf(kSecond));

    // --force reads every page and replaces the earlier layer rather than doubling it.
    // (Read in English alone, the German line may come out spelt otherwise, not longer.)
    run = velunor({"ocr", "made.pdf", "--out", "forced.pdf", "--json", "--force"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out).object().value("recognised").toInt(), 3);
    const QStringList forced = words("forced.pdf");
    // Only the number of words is compared over the whole file; a layer laid on top of the old one
    // would double it. The English page is then checked word for word.
    EXPECT_EQ(forced.size(), wordsOf(kFirst).size() + wordsOf(kSecond).size());
    EXPECT_EQ(forced.mid(0, wordsOf(kFirst).size()), wordsOf(kFirst));
    EXPECT_EQ(qpdfCheck("forced.pdf"), 0);
}

TEST_F(OcrJob, RefusedInputWritesNothingAndSaysWhy) {
    ASSERT_EQ(velunor({"pdf", "blank.png", "--out", "plain.pdf"}).status, 0);
    // The user password is not empty, so the file cannot be opened without one.
    ASSERT_EQ(runProgram("qpdf", {"--encrypt", "user", "owner", "256", "--", path("plain.pdf"),
                                  path("locked.pdf")})
                  .status,
              0);
    const QByteArray plain = read("plain.pdf");
    // Cutting the file in half removes its end, where a PDF keeps the trailer that leads a reader
    // to its objects.
    write("cut.pdf", plain.left(plain.size() / 2));
    write("keep.pdf", "old contents");
    const struct Case {
        const char* what;
        QStringList args;
        const char* says;
    } cases[] = {
        {"encrypted", {"ocr", "locked.pdf", "--out", "keep.pdf"}, "encrypted"},
        {"damaged", {"ocr", "cut.pdf", "--out", "keep.pdf"}, "not a readable PDF"},
        {"missing file", {"ocr", "gone.pdf", "--out", "keep.pdf"}, "no such file"},
        {"missing language",
         {"ocr", "plain.pdf", "--out", "keep.pdf", "--lang", "eng+xyz"},
         "install the package tesseract-ocr-xyz"},
        {"missing language, pdf job",
         {"pdf", "--ocr", "--lang", "fra", "blank.png", "--out", "keep.pdf"},
         "tesseract-ocr-fra"},
        {"no output", {"ocr", "plain.pdf"}, "--out"},
    };
    // One missing language is enough to refuse "eng+xyz", although eng is there. Status 2, silence
    // on standard output and the untouched keep.pdf are required in every case.
    for (const Case& c : cases) {
        const ProgramRun run = velunor(c.args);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says)))
            << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << c.what;
        EXPECT_EQ(read("keep.pdf"), QByteArray("old contents")) << c.what;
    }
}

TEST_F(OcrJob, WithoutTheRecognitionModuleReadingSaysWhyAndEverythingElseGoesOn) {
    write("keep.pdf", "old contents");
    ASSERT_TRUE(QDir(dir.path()).mkpath("broken"));
    // This file exists but cannot be loaded, which must be reported differently from a module that
    // is not there at all.
    write("broken/velunor-ocr.so", "not a library");
    const struct Case {
        const char* what;
        QString module;
        const char* says;
    } cases[] = {
        {"missing", path("gone/velunor-ocr.so"), "text recognition is not installed"},
        {"not a library", path("broken/velunor-ocr.so"), "text recognition could not load"},
    };
    for (const Case& c : cases) {
        const QStringList env{"VELUNOR_OCR_MODULE=" + c.module};
        for (const QStringList& args :
             {QStringList{"pdf", "--ocr", "first.jpg", "--out", "keep.pdf"},
              QStringList{"ocr", "--force", "plain.pdf", "--out", "keep.pdf"}}) {
            // Made through the fixture's helper, which does not set the module variable, so only
            // the run being tested meets the broken module.
            if (args[0] == "ocr")
                ASSERT_EQ(velunor({"pdf", "blank.png", "--out", "plain.pdf"}).status, 0);
            const ProgramRun run = runVelunor(
                args, {.home = path("home"), .env = env, .folder = dir.path(), .timeoutMs = 60000});
            EXPECT_EQ(run.status, 2) << c.what;
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says)))
                << c.what << ": " << run.err.toStdString();
            EXPECT_EQ(read("keep.pdf"), QByteArray("old contents")) << c.what;
        }
        // What does not read text does not load the module.
        const ProgramRun plain = runVelunor(
            {"pdf", "first.jpg", "--out", "plain.pdf"},
            {.home = path("home"), .env = env, .folder = dir.path(), .timeoutMs = 60000});
        EXPECT_EQ(plain.status, 0) << c.what << ": " << plain.err.toStdString();
    }
}

} // namespace
