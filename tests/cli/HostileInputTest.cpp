#include "platform/HostilePdfs.h"
#include "support/RunProgram.h"
#include "support/WorkFolder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

// Files made to hurt the jobs: what is no file, what is too large to read whole, a picture
// whose header lies about its size, a page that asks the renderer for millions of operations,
// an encrypted PDF, a name that would drive the terminal. Each is named with what is wrong,
// the job exits 2 and the earlier result stays.
namespace {

class HostileInput : public ::testing::Test, protected WorkFolder {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write("keep.pdf", "earlier result");
        ASSERT_EQ(velunor({"pdf", VELUNOR_SAMPLE_PORTRAIT, "--out", "plain.pdf"}).status, 0);
    }
    ProgramRun velunor(const QStringList& args) {
        return runVelunor(
            args,
            {.home = path("home"), .env = {"ASAN_OPTIONS=detect_leaks=0"}, .folder = dir.path()});
    }
    static QByteArray jpeg(int side) {
        QImage picture(side, side, QImage::Format_RGB32);
        picture.fill(QColor(200, 80, 40));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        return bytes;
    }
};

TEST_F(HostileInput, WhatIsNoFileToReadIsNamedWithWhatIsWrong) {
    write("empty.jpg", {});
    write("empty.pdf", {});
    QDir(dir.path()).mkdir("folder.jpg");
    QDir(dir.path()).mkdir("folder.pdf");
    // 20 GB that take no room: read whole, they ended every job with std::bad_alloc.
    for (const char* name : {"huge.jpg", "huge.pdf"}) {
        QFile huge(path(name));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(20LL << 30));
    }
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"pdf", "empty.jpg", "--out", "keep.pdf"}, "empty.jpg: is empty"},
        {{"pdf", "folder.jpg", "--out", "keep.pdf"}, "folder.jpg: is a folder, not a file"},
        {{"pdf", "/dev/zero", "--out", "keep.pdf"}, "/dev/zero: is a device, pipe or socket"},
        {{"pdf", "huge.jpg", "--out", "keep.pdf"}, "huge.jpg: is 20.0 GB, more than the 512 MB"},
        {{"filter", "sepia", "empty.pdf", "--out", "keep.pdf"}, "is empty"},
        {{"filter", "sepia", "folder.pdf", "--out", "keep.pdf"}, "is a folder, not a file"},
        {{"filter", "sepia", "huge.pdf", "--out", "keep.pdf"}, "is 20.0 GB, more than the 2.0 GB"},
        {{"idphoto", "--type", "passport", "huge.jpg", "--out", "keep.png"},
         "more than the 512 MB"},
        {{"scan", "huge.jpg"}, "more than the 512 MB"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = velunor(c.args);
        const std::string what = c.args.join(' ').toStdString() + ": " + run.err.toStdString();
        EXPECT_EQ(run.status, 2) << what;
        EXPECT_FALSE(run.crashed) << what;
        EXPECT_TRUE(run.err.contains(c.says)) << what;
    }
    EXPECT_EQ(read("keep.pdf"), "earlier result");
}

// A JPEG whose frame header claims 65500 × 65500 pixels over 16 × 16 of data is not copied
// into the PDF as it is (viewers call such a file corrupt); decoding it is refused as too large.
TEST_F(HostileInput, AJpegHeaderClaimingMorePixelsThanItsDataHoldsIsNotPassedThrough) {
    QByteArray lying = jpeg(16);
    const qsizetype frame = lying.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    qToBigEndian<quint16>(65500, lying.data() + frame + 5);
    qToBigEndian<quint16>(65500, lying.data() + frame + 7);
    write("lying.jpg", lying);
    const ProgramRun run = velunor({"pdf", "lying.jpg", "--out", "keep.pdf"});
    EXPECT_EQ(run.status, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("lying.jpg is 65500 × 65500 pixels, too large"))
        << run.err.toStdString();
    EXPECT_EQ(read("keep.pdf"), "earlier result");
}

TEST_F(HostileInput, APageAskingTooMuchOfTheRendererIsRefusedWithWhy) {
    write("heavy.pdf", HostilePdfs::formDrawnOften(10000, 110));
    const ProgramRun run = velunor({"filter", "grayscale", "heavy.pdf", "--out", "keep.pdf"});
    EXPECT_EQ(run.status, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("page 1 could not be filtered: it holds more than"))
        << run.err.toStdString();
    EXPECT_EQ(read("keep.pdf"), "earlier result");
}

TEST_F(HostileInput, AnEncryptedPdfIsSaidToNeedAPassword) {
    const ProgramRun encrypt = runProgram("qpdf", {"--encrypt", "secret", "owner", "256", "--",
                                                   path("plain.pdf"), path("locked.pdf")});
    ASSERT_EQ(encrypt.status, 0) << encrypt.err.toStdString();
    const ProgramRun run = velunor({"filter", "sepia", "locked.pdf", "--out", "keep.pdf"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(
        run.err.contains("locked.pdf: not a PDF that can be read (it is encrypted and needs "
                         "a password to open)"))
        << run.err.toStdString();
}

// A name holding ESC or a line break is shown escaped in every message, never raw.
TEST_F(HostileInput, FileNamesAreEscapedInMessages) {
    const QString name = QStringLiteral("evil\u001b]0;owned\u0007\nline.jpg");
    write(name, {});
    const QString shown = QStringLiteral("evil\\e]0;owned\\x07\\nline.jpg");
    for (const QStringList& args : {QStringList{"pdf", name, "--out", "keep.pdf"},
                                    QStringList{"filter", "sepia", name, "--out", "keep.pdf"},
                                    QStringList{"pdf", VELUNOR_SAMPLE_PORTRAIT, "--out",
                                                QStringLiteral("no\u001b[2Jfolder/x.pdf")}}) {
        const ProgramRun run = velunor(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(run.err.contains(QChar(0x1b))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    }
    EXPECT_TRUE(velunor({"pdf", name, "--out", "keep.pdf"}).err.contains(shown));
}

// A 48 MP phone photo decodes to 192 MB, past Qt's own 128 MB cap: it is taken, as the pdf
// job always took it.
TEST_F(HostileInput, A48MegapixelPhotoIsTaken) {
    QImage photo(8000, 6000, QImage::Format_RGB32);
    photo.fill(QColor(120, 90, 60));
    ASSERT_TRUE(photo.save(path("phone.jpg"), "JPEG", 50));
    const ProgramRun run =
        velunor({"idphoto", "--type", "passport", "phone.jpg", "--out", "id.png"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(path("id.png")).size(), QSize(413, 531));
}

// File names are bytes: a picture whose name is Latin-1 is taken, and a message naming such a
// file shows its bytes escaped.
TEST_F(HostileInput, AFileNameThatIsNotUtf8IsAccepted) {
    const QByteArray folder = QFile::encodeName(dir.path()) + "/";
    QFile::copy(VELUNOR_SAMPLE_PORTRAIT, path("portrait.jpg"));
    ASSERT_EQ(::rename((folder + "portrait.jpg").constData(), (folder + "caf\xE9.jpg").constData()),
              0);
    ::close(::open((folder + "vide\xE9.jpg").constData(), O_CREAT | O_WRONLY, 0644));
    const RunOptions options{
        .home = path("home"), .env = {"ASAN_OPTIONS=detect_leaks=0"}, .folder = dir.path()};
    const ProgramRun taken =
        runVelunorWithBytes({"pdf", folder + "caf\xE9.jpg", "--out", "latin.pdf"}, options);
    EXPECT_EQ(taken.status, 0) << taken.err.toStdString();
    EXPECT_TRUE(read("latin.pdf").startsWith("%PDF"));
    const ProgramRun empty =
        runVelunorWithBytes({"pdf", folder + "vide\xE9.jpg", "--out", "latin.pdf"}, options);
    EXPECT_EQ(empty.status, 2);
    EXPECT_TRUE(empty.err.contains("vide\\xE9.jpg: is empty")) << empty.err.toStdString();
    // Qt cannot name them to remove them with the folder.
    ::unlink((folder + "caf\xE9.jpg").constData());
    ::unlink((folder + "vide\xE9.jpg").constData());
}

} // namespace
