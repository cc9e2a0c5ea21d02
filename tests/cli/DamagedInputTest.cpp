#include "support/RunProgram.h"
#include "support/WorkFolder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Damaged files handed to the jobs: a picture or PDF cut short, an empty file. Each job
// names the file, exits 2 and leaves the file it would have replaced as it was.
namespace {

class DamagedInput : public ::testing::Test, protected WorkFolder {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(30, 140, 90));
        const QByteArray png = encoded(picture, "PNG");
        write("cut.png", png.left(png.size() / 2));
        const QByteArray jpeg = encoded(picture, "JPEG");
        const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
        write("cut.jpg", jpeg.left((scan + jpeg.size()) / 2)); // in the middle of its data
        write("empty.png", {});
        write("cut.gif", encoded(picture, "GIF").left(40));
        // A real PDF to cut, made by the job itself.
        ASSERT_EQ(velunor({"pdf", VELUNOR_SAMPLE_PORTRAIT, "--out", "whole.pdf"}).status, 0);
        const QByteArray whole = read("whole.pdf");
        write("cut.pdf", whole.left(whole.size() / 2));
        write("empty.pdf", {});
        write("keep.pdf", "earlier result");
        write("keep.png", "earlier picture");
    }
    static QByteArray encoded(const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }
    ProgramRun velunor(const QStringList& args) {
        // Qt PDF keeps a few loader objects to the end; that is no failure of the job.
        return runVelunor(
            args,
            {.home = path("home"), .env = {"ASAN_OPTIONS=detect_leaks=0"}, .folder = dir.path()});
    }
};

TEST_F(DamagedInput, EveryJobNamesTheDamagedFileAndKeepsItsOldResult) {
    const struct Case {
        QStringList args;
        const char* named; // the file the message names
    } cases[] = {
        {{"pdf", "cut.png", "--out", "keep.pdf"}, "cut.png"},
        {{"pdf", "empty.png", "--out", "keep.pdf"}, "empty.png"},
        {{"pdf", "cut.gif", "--out", "keep.pdf"}, "cut.gif"},
        {{"idphoto", "--type", "passport", "cut.png", "--out", "keep.png"}, "cut.png"},
        {{"idphoto", "--type", "passport", "empty.png", "--out", "keep.png"}, "empty.png"},
        {{"filter", "sepia", "cut.pdf", "--out", "keep.pdf"}, "cut.pdf"},
        {{"filter", "sepia", "empty.pdf", "--out", "keep.pdf"}, "empty.pdf"},
        {{"scan", "cut.png"}, "cut.png"},
        {{"scan", "empty.png"}, "empty.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = velunor(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.named))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(read("keep.pdf"), QByteArray("earlier result"));
        EXPECT_EQ(read("keep.png"), QByteArray("earlier picture"));
    }
}

// A photo cut short still shows what arrived, as a photo viewer does; but its broken data is
// not copied into the PDF as it is, where readers would refuse it.
TEST_F(DamagedInput, AJpegCutShortMakesAPdfThatChecksClean) {
    const ProgramRun run = velunor({"pdf", "cut.jpg", "--out", "cut-photo.pdf"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const ProgramRun check = runProgram("qpdf", {"--check", path("cut-photo.pdf")});
    EXPECT_EQ(check.status, 0) << check.outText().toStdString() << check.err.toStdString();
}

} // namespace
