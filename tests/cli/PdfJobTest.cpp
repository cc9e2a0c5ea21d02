/*
 * Drives the pdf command as a user would, as a separate process, and judges it by exit status,
 * output and the files it leaves. A fixture fills a temporary folder with a JPEG, a
 * half-transparent PNG and a text file under a picture's name. The runs work inside that folder,
 * so relative names on the command line and the paths the tests read back mean the same files.
 */
#include "platform/PdfDocument.h"
#include "support/RunProgram.h"
#include "support/WorkFolder.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PdfJob : public ::testing::Test, protected WorkFolder {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QImage wide(300, 200, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(wide.save(&buffer, "JPEG", 85));
        write("wide.jpg", jpeg);
        QImage tall(100, 250, QImage::Format_ARGB32);
        tall.fill(QColor(0, 0, 255, 128));
        ASSERT_TRUE(tall.save(path("tall.png")));
        // A picture by name only, so the refusal has to come from the content.
        write("notes.png", "not a picture at all");
    }
    ProgramRun velunor(const QStringList& args) {
        return runVelunor(QStringList{QStringLiteral("pdf")} + args,
                          {.home = path("home"), .folder = dir.path(), .timeoutMs = 60000});
    }
    // The exact bytes written to wide.jpg, kept so that a test can find them unchanged inside the
    // PDF.
    QByteArray jpeg;
};

TEST_F(PdfJob, WritesOnePagePerPictureInTheOrderGiven) {
    const ProgramRun run = velunor({"tall.png", "wide.jpg", "tall.png", "--out", "doc.pdf"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.outText(), QStringLiteral("wrote doc.pdf (PDF, 3 pages)\n"));
    const auto document = PdfDocument::open(path("doc.pdf"));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 3);
    // A page takes its picture's size, one unit a pixel, and tall.png given twice makes two pages.
    const QSizeF sizes[] = {{100, 250}, {300, 200}, {100, 250}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(document->pageAt(i)->bounds().size(), sizes[i]) << i;
    // The JPEG goes in as it was.
    EXPECT_TRUE(read("doc.pdf").contains(jpeg));
    EXPECT_EQ(runProgram("qpdf", {"--check", path("doc.pdf")}, {.timeoutMs = 30000}).status, 0);
}

TEST_F(PdfJob, BadInputWritesNothingAndSaysWhy) {
    // Several cases name this existing file as their output, so the last check on it shows that a
    // failed run left it alone.
    write("keep.pdf", "old contents");
    const struct Case {
        const char* what;
        QStringList args;
        const char* says;
    } cases[] = {
        {"missing picture", {"wide.jpg", "gone.jpg", "--out", "keep.pdf"}, "gone.jpg"},
        {"not a picture", {"notes.png", "--out", "keep.pdf"}, "notes.png"},
        {"no output", {"wide.jpg"}, "--out"},
        {"no pictures", {"--out", "keep.pdf"}, "picture"},
        {"not a .pdf name", {"wide.jpg", "--out", "wide.png"}, ".pdf"},
        {"unknown option", {"wide.jpg", "--fast", "--out", "keep.pdf"}, "--fast"},
        {"missing folder", {"wide.jpg", "--out", "no/such/dir/a.pdf"}, "no/such/dir"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = velunor(c.args);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_TRUE(run.out.isEmpty()) << c.what;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says)))
            << c.what << ": " << run.err.toStdString();
    }
    EXPECT_EQ(read("keep.pdf"), QByteArray("old contents"));
    EXPECT_FALSE(QFile::exists(path("wide.png")));
}

} // namespace
