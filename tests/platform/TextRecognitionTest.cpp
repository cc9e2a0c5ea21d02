/*
 * Draws lines of text as pictures, has TextRecognizer read them, and has PdfTextLayer lay the
 * words over the page in a PDF. The results are checked from outside as well: pdftotext reads the
 * words back and qpdf checks the file structure, so both programs and the eng and deu language
 * data must be installed. Other tests cover blank pages, uneven light, missing languages and files
 * that must be refused with a stated reason.
 */
#include "platform/PdfDocument.h"
#include "platform/PdfTextLayer.h"
#include "platform/TextRecognizer.h"
#include "support/RunProgram.h"
#include "support/TextPages.h"
#include "support/WorkFolder.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QStringList kLines{QStringLiteral("Invoices are due within thirty days."),
                         QStringLiteral("Please quote the order number 48213."),
                         QStringLiteral("Thank you for your business.")};

class TextRecognition : public ::testing::Test, protected WorkFolder {
protected:
    // What pdftotext reads from `pdf`, as words in order.
    QStringList extractedWords(const QByteArray& pdf, const QStringList& options = {"-raw"}) {
        // Both helpers write to check.pdf, so each call replaces the file of the one before.
        write(QStringLiteral("check.pdf"), pdf);
        // The dash sends the text to standard output, where run picks it up.
        const ProgramRun run = runProgram(
            "pdftotext", options + QStringList{path("check.pdf"), "-"}, {.timeoutMs = 30000});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // pdftotext ends a page with a form feed, which \s matches; without SkipEmptyParts that
        // would leave an empty last word.
        return run.outText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    int qpdfCheck(const QByteArray& pdf) {
        write(QStringLiteral("check.pdf"), pdf);
        // qpdf exits with 0 when it finds neither errors nor warnings, so even a mere warning
        // fails the callers.
        return runProgram("qpdf", {"--check", path("check.pdf")}, {.timeoutMs = 30000}).status;
    }
};

TEST_F(TextRecognition, MeasuresHowFarTheLinesLean) {
    for (double degrees : {-3.5, -1.0, 0.0, 2.0, 4.0}) {
        const QImage page = textPage(kLines, degrees);
        // Turning the picture back by the measured angle levels it: the two cancel.
        EXPECT_NEAR(TextRecognizer::measureTilt(page), degrees, 0.3) << degrees;
    }
    // With no lines to measure the answer must be exactly 0, not a small stray angle.
    QImage blank(600, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(TextRecognizer::measureTilt(blank), 0.0);
}

TEST_F(TextRecognition, ReadsATiltedPageAndLaysTheWordsOverItsPicture) {
    const QImage page = textPage(kLines, 3);
    QString problem;
    const auto text = TextRecognizer::recognize(page, QStringLiteral("eng"), &problem);
    ASSERT_TRUE(text) << problem.toStdString();
    EXPECT_NEAR(text->angle, 3.0, 0.3);
    EXPECT_EQ(text->text().split(QRegularExpression("\\s+")), wordsOf(kLines));
    // Boxes come back onto the tilted picture: the first word's corner lies where the turn
    // took the corner of the word as it was typeset (x 60, cap height above baseline 80).
    ASSERT_FALSE(text->words.isEmpty());
    const QPointF corner = text->toPicture.map(text->words.first().box.topLeft());
    // Qt applies the last call first: the point is taken relative to (500, 210), turned by 3
    // degrees, then moved back. The corner (60, 59) becomes (-440, -151), turns to about (-431.5,
    // -173.8) and lands near (68.5, 36.2).
    QTransform turn;
    turn.translate(500, 210).rotate(3).translate(-500, -210);
    const QPointF typeset = turn.map(QPointF(60, 80 - 21));
    EXPECT_NEAR(corner.x(), typeset.x(), 6);
    EXPECT_NEAR(corner.y(), typeset.y(), 6);

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(page.save(&buffer, "JPEG", 90));
    PdfDocument document;
    // The JPEG bytes go in beside the decoded picture so the page can carry them as they are; the
    // byte-for-byte check below depends on that.
    document.appendPage(PdfPage::fromImage(QImage::fromData(jpeg), jpeg));
    const QByteArray plain = document.data();
    const QByteArray searchable = PdfTextLayer::addLayers(plain, {text}, false, &problem);
    ASSERT_FALSE(searchable.isEmpty()) << problem.toStdString();
    EXPECT_EQ(extractedWords(searchable), wordsOf(kLines));
    EXPECT_EQ(qpdfCheck(searchable), 0);
    // The picture is the one given, byte for byte.
    EXPECT_TRUE(searchable.contains(jpeg));
    const auto survey = PdfTextLayer::survey(searchable);
    ASSERT_TRUE(survey);
    EXPECT_EQ(survey->hasText, QList<bool>{true});

    // A second layer with replacing takes the first one's place instead of doubling the words.
    const QByteArray again = PdfTextLayer::addLayers(searchable, {text}, true, &problem);
    EXPECT_EQ(extractedWords(again), wordsOf(kLines));
    EXPECT_EQ(qpdfCheck(again), 0);
}

TEST_F(TextRecognition, ReadsAPageLitUnevenly) {
    // Light falling off across the page, as under a desk lamp: the far side is darker than
    // the ink's contrast, so one threshold for the whole page loses it.
    QImage page = textPage(kLines, -2);
    {
        // The painter has its own block because it must finish before the picture is read.
        QPainter painter(&page);
        QLinearGradient light(0, 0, page.width(), page.height());
        light.setColorAt(0, Qt::white);
        light.setColorAt(1, QColor(90, 90, 90));
        // Multiplying scales the paper but leaves black ink black: white paper ends up at 90 in
        // the far corner, where the ink is still near 0.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(page.rect(), light);
    }
    const auto text = TextRecognizer::recognize(page, QStringLiteral("eng"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text().split(QRegularExpression("\\s+")), wordsOf(kLines));
}

TEST_F(TextRecognition, APageWithoutTextGivesAnEmptyLayer) {
    QImage blank(800, 500, QImage::Format_RGB32);
    blank.fill(QColor(250, 248, 240));
    const auto text = TextRecognizer::recognize(blank, QStringLiteral("eng"));
    // A blank page is a successful result with no words, not a failure, so a result must exist and
    // be empty.
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isEmpty());
    PdfDocument document;
    document.appendPage(PdfPage::fromImage(blank));
    const QByteArray searchable = PdfTextLayer::addLayers(document.data(), {text}, false);
    ASSERT_FALSE(searchable.isEmpty());
    EXPECT_TRUE(extractedWords(searchable).isEmpty());
    EXPECT_EQ(PdfTextLayer::survey(searchable)->hasText, QList<bool>{false});
}

TEST_F(TextRecognition, NamesThePackageOfAMissingLanguage) {
    // A plus sign joins several languages, and one bad part fails the whole: eng+ is refused for
    // its empty last part. The package name takes a hyphen where the language has an underscore,
    // as chi_tra shows.
    const struct Case {
        const char* languages;
        const char* says; // empty: readable
    } cases[] = {
        {"eng", ""},
        {"eng+deu", ""},
        {"eng+xyz", "install the package tesseract-ocr-xyz"},
        {"chi_tra", "tesseract-ocr-chi-tra"},
        {"../../etc/passwd", "not a language name"},
        {"eng+", "not a language name"},
    };
    for (const Case& c : cases) {
        const QString problem = TextRecognizer::languageProblem(QString::fromUtf8(c.languages));
        if (*c.says == 0)
            EXPECT_TRUE(problem.isEmpty()) << c.languages << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says)))
                << c.languages << ": " << problem.toStdString();
    }
    QString problem;
    EXPECT_FALSE(TextRecognizer::recognize(textPage(kLines), QStringLiteral("xyz"), &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("tesseract-ocr-xyz")));
}

TEST_F(TextRecognition, RefusesEncryptedAndDamagedFiles) {
    PdfDocument document;
    document.appendPage(PdfPage::fromImage(textPage({QStringLiteral("Secret")})));
    write(QStringLiteral("plain.pdf"), document.data());
    // The user password is empty and the owner password is "owner", so the file opens without a
    // password and must be refused all the same.
    ASSERT_EQ(runProgram("qpdf", {"--encrypt", "", "owner", "256", "--", path("plain.pdf"),
                                  path("locked.pdf")})
                  .status,
              0);
    const QByteArray plain = read(QStringLiteral("plain.pdf"));
    const struct Case {
        const char* what;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"encrypted", read(QStringLiteral("locked.pdf")), "encrypted"},
        {"cut short", plain.left(plain.size() / 2), "not a readable PDF"},
        {"not a PDF", QByteArray("hello"), "not a readable PDF"},
    };
    for (const Case& c : cases) {
        QString problem;
        EXPECT_FALSE(PdfTextLayer::survey(c.bytes, &problem)) << c.what;
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << problem.toStdString();
        // Cleared so that the message checked below must come from addLayers, not from survey.
        problem.clear();
        EXPECT_TRUE(PdfTextLayer::addLayers(c.bytes, {}, false, &problem).isEmpty()) << c.what;
        EXPECT_FALSE(problem.isEmpty()) << c.what;
    }
}

} // namespace
