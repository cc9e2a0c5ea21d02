#include "platform/PdfDocument.h"

#include "support/FailingDisk.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

// Runs `qpdf --check`; empty when the file is sound, else what qpdf said.
QString qpdfCheck(const QString& path) {
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    if (!qpdf.waitForFinished(30000))
        return QStringLiteral("qpdf did not finish");
    if (qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0)
        return {};
    return QString::fromLocal8Bit(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
}

QImage filled(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(colour);
    return image;
}

QByteArray jpegBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// The colour in the middle of `page` drawn at its own size.
QColor middleOf(const PdfPagePtr& page) {
    const QImage drawn = page->thumbnail(page->bounds().size());
    return drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
}

bool near(QColor a, QColor b, int tolerance = 12) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

class PdfDocumentTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(PdfDocumentTest, PicturePagesRoundTripThroughAFileQpdfAccepts) {
    // A half-transparent picture: its left half clear, its right half solid blue.
    QImage halfClear(200, 100, QImage::Format_ARGB32);
    halfClear.fill(Qt::transparent);
    {
        QPainter p(&halfClear);
        p.fillRect(100, 0, 100, 100, QColor(0, 0, 255));
    }
    QImage grey(120, 80, QImage::Format_Grayscale8);
    grey.fill(90);
    const struct Case {
        const char* what;
        QImage picture;
        QColor middle;
    } cases[] = {
        {"opaque red", filled({300, 200}, QColor(220, 30, 30)), QColor(220, 30, 30)},
        {"opaque with an alpha channel",
         filled({64, 640}, QColor(20, 160, 60), QImage::Format_ARGB32), QColor(20, 160, 60)},
        {"grey", grey, QColor(90, 90, 90)},
        {"half transparent", halfClear, QColor(0, 0, 255)},
    };
    PdfDocument document;
    for (const Case& c : cases) {
        auto page = PdfPage::fromImage(c.picture);
        ASSERT_TRUE(page) << c.what;
        EXPECT_EQ(page->bounds(), QRectF(0, 0, c.picture.width(), c.picture.height())) << c.what;
        document.appendPage(page);
    }
    QString problem;
    ASSERT_TRUE(document.write(path("pictures.pdf"), &problem)) << problem.toStdString();
    EXPECT_EQ(qpdfCheck(path("pictures.pdf")), QString());

    const auto reopened = PdfDocument::open(path("pictures.pdf"));
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->pageCount(), int(std::size(cases)));
    for (int i = 0; i < reopened->pageCount(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(reopened->pageAt(i)->bounds().size(), QSizeF(c.picture.size())) << c.what;
        // Just right of the middle, so the half-transparent page shows its blue.
        const PdfPagePtr page = reopened->pageAt(i);
        const QImage drawn = page->thumbnail(page->bounds().size());
        EXPECT_TRUE(near(drawn.pixelColor(drawn.width() * 3 / 4, drawn.height() / 2), c.middle))
            << c.what << " "
            << drawn.pixelColor(drawn.width() * 3 / 4, drawn.height() / 2).name().toStdString();
    }
    // The clear half shows the white page through it.
    const QImage clearDrawn = reopened->pageAt(3)->thumbnail({200, 100});
    EXPECT_TRUE(near(clearDrawn.pixelColor(40, 50), Qt::white));
}

TEST_F(PdfDocumentTest, TransparencyIsKeptAsASoftMaskAndOpaquePicturesAsJpeg) {
    QImage clear(50, 50, QImage::Format_ARGB32);
    clear.fill(QColor(255, 0, 0, 100));
    PdfDocument document;
    document.appendPage(PdfPage::fromImage(clear));
    document.appendPage(PdfPage::fromImage(filled({50, 50}, Qt::green)));
    const QByteArray bytes = document.data();
    ASSERT_FALSE(bytes.isEmpty());

    QPDF pdf;
    pdf.processMemoryFile("written", bytes.constData(), size_t(bytes.size()));
    const auto pages = pdf.getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    auto imageOf = [](QPDFObjectHandle page) {
        return QPDFPageObjectHelper(page).getImages().begin()->second;
    };
    QPDFObjectHandle masked = imageOf(pages[0]);
    ASSERT_TRUE(masked.getDict().hasKey("/SMask"));
    EXPECT_EQ(masked.getDict().getKey("/Filter").getName(), "/FlateDecode");
    // The mask keeps the alpha exactly.
    const auto alpha = masked.getDict().getKey("/SMask").getStreamData(qpdf_dl_all);
    ASSERT_EQ(alpha->getSize(), 50u * 50u);
    EXPECT_EQ(alpha->getBuffer()[0], 100);
    QPDFObjectHandle opaque = imageOf(pages[1]);
    EXPECT_FALSE(opaque.getDict().hasKey("/SMask"));
    EXPECT_EQ(opaque.getDict().getKey("/Filter").getName(), "/DCTDecode");
}

TEST_F(PdfDocumentTest, AJpegFileKeepsItsBytesUnlessItsPixelsNeedTurning) {
    QImage photo(160, 90, QImage::Format_RGB32);
    QPainter(&photo).fillRect(photo.rect(), QColor(30, 90, 200));
    const QByteArray jpeg = jpegBytes(photo);
    QFile file(path("photo.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();

    PdfDocument document;
    const auto fromFile = PdfPage::fromPictureFile(path("photo.jpg"));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->originalJpeg(), jpeg);
    EXPECT_EQ(fromFile->bounds().size(), QSizeF(160, 90));
    // Its pixels are decoded when drawn.
    EXPECT_TRUE(near(middleOf(fromFile), QColor(30, 90, 200)));
    EXPECT_EQ(fromFile->picture().size(), QSize(160, 90));
    document.appendPage(fromFile);
    // The same bytes offered with a picture of another size are not trusted.
    const auto mismatched = PdfPage::fromImage(photo.scaled(80, 45), jpeg);
    ASSERT_TRUE(mismatched);
    EXPECT_TRUE(mismatched->originalJpeg().isEmpty());
    ASSERT_TRUE(document.write(path("photo.pdf")));
    QFile written(path("photo.pdf"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains(jpeg));
    EXPECT_EQ(qpdfCheck(path("photo.pdf")), QString());

    // Orientation 6 (turn a quarter clockwise) in an EXIF block: the page shows the
    // turned picture, so the bytes cannot be kept.
    const QByteArray exif = QByteArray::fromHex(
        "FFE1002245786966000049492A0008000000010012010300010000000600000000000000");
    QByteArray turned = jpeg;
    turned.insert(2, exif);
    QFile turnedFile(path("turned.jpg"));
    ASSERT_TRUE(turnedFile.open(QIODevice::WriteOnly));
    turnedFile.write(turned);
    turnedFile.close();
    const auto turnedPage = PdfPage::fromPictureFile(path("turned.jpg"));
    ASSERT_TRUE(turnedPage);
    EXPECT_EQ(turnedPage->bounds().size(), QSizeF(90, 160));
    EXPECT_TRUE(turnedPage->originalJpeg().isEmpty());

    EXPECT_FALSE(PdfPage::fromPictureFile(path("missing.jpg")));
    EXPECT_FALSE(PdfPage::fromImage(QImage()));
}

TEST_F(PdfDocumentTest, PagesOfAFileAreCopiedWhenWrittenAgainInAnyOrder) {
    PdfDocument first;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (const QColor& c : colours)
        first.appendPage(PdfPage::fromImage(filled({100 + 10 * first.pageCount(), 100}, c)));
    ASSERT_TRUE(first.write(path("three.pdf")));

    auto opened = PdfDocument::open(path("three.pdf"));
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->pageCount(), 3);
    const PdfPagePtr blue = opened->pageAt(2);
    // Blue first, the red page twice, the green page gone, a new picture at the end.
    opened->removePageAt(1);
    opened->insertPage(blue, 0);
    opened->removePageAt(2);
    opened->insertPage(opened->pageAt(1), 2);
    opened->appendPage(PdfPage::fromImage(filled({40, 40}, Qt::yellow)));
    EXPECT_EQ(opened->indexOf(blue), 0);
    // Written over the file it was read from.
    QString problem;
    ASSERT_TRUE(opened->write(path("three.pdf"), &problem)) << problem.toStdString();
    EXPECT_EQ(qpdfCheck(path("three.pdf")), QString());

    const auto again = PdfDocument::open(path("three.pdf"));
    ASSERT_TRUE(again);
    const QColor expected[] = {Qt::blue, Qt::red, Qt::red, Qt::yellow};
    const qreal widths[] = {120, 100, 100, 40};
    ASSERT_EQ(again->pageCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(middleOf(again->pageAt(i)), expected[i])) << i;
        EXPECT_EQ(again->pageAt(i)->bounds().width(), widths[i]) << i;
    }
}

TEST_F(PdfDocumentTest, InsertAndRemoveKeepTheOtherPagesInOrder) {
    PdfDocument document;
    QList<PdfPagePtr> made;
    for (int i = 0; i < 4; ++i)
        made.append(PdfPage::fromImage(filled({10 + i, 10}, Qt::white)));
    for (const auto& page : made)
        document.insertPage(page, document.pageCount());
    document.insertPage(made[0], 7);  // past the end: ignored
    document.insertPage(made[0], -1); // ignored
    document.insertPage(nullptr, 0);  // ignored
    document.removePageAt(4);         // ignored
    ASSERT_EQ(document.pageCount(), 4);
    document.removePageAt(1);
    document.insertPage(made[1], 3);
    const QList<PdfPagePtr> expected = {made[0], made[2], made[3], made[1]};
    EXPECT_EQ(document.pages(), expected);
    EXPECT_EQ(document.indexOf(made[3]), 2);
    EXPECT_EQ(document.indexOf(PdfPage::fromImage(filled({5, 5}, Qt::white))), -1);
    EXPECT_EQ(document.pageAt(4), nullptr);
    EXPECT_EQ(document.pageAt(-1), nullptr);
}

TEST_F(PdfDocumentTest, FilesThatAreNotPdfDoNotOpen) {
    QFile text(path("notes.pdf"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words, not a PDF\n");
    text.close();
    QString problem;
    EXPECT_FALSE(PdfDocument::open(path("notes.pdf"), &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_FALSE(PdfDocument::open(path("absent.pdf")));
    EXPECT_FALSE(PdfDocument::fromData(QByteArray("%PDF-1.4\n%%EOF")));
}

// Found by fuzzing: Qt PDF never returned from a file whose page tree lists itself as
// its own kid. The same file with the kid pointing at its page opens.
TEST_F(PdfDocumentTest, APageTreeThatHoldsItselfIsRefusedRatherThanWalkedForever) {
    QFile fixture(QStringLiteral(VELUNOR_TEST_FIXTURES "/pdf/page_tree_holds_itself.pdf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray looped = fixture.readAll();
    ASSERT_TRUE(looped.contains("/Kids [2 0 R]"));
    QByteArray sound = looped;
    sound.replace("/Kids [2 0 R]", "/Kids [3 0 R]");

    QString problem;
    EXPECT_FALSE(PdfDocument::fromData(looped, &problem));
    EXPECT_TRUE(problem.startsWith(QStringLiteral("not a readable PDF file")))
        << qPrintable(problem);
    EXPECT_FALSE(PdfDocument::open(fixture.fileName()));

    const auto opened = PdfDocument::fromData(sound, &problem);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->pageCount(), 1);
}

TEST_F(PdfDocumentTest, AFailedWriteLeavesTheOldFileWhole) {
    PdfDocument small;
    small.appendPage(PdfPage::fromImage(filled({20, 20}, Qt::red)));
    ASSERT_TRUE(small.write(path("keep.pdf")));
    QFile before(path("keep.pdf"));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();

    QImage noise(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256));
    PdfDocument large;
    large.appendPage(PdfPage::fromImage(noise));
    QString problem;
    {
        FileSizeLimit limit(old.size() + 1024);
        EXPECT_FALSE(large.write(path("keep.pdf"), &problem));
    }
    EXPECT_FALSE(problem.isEmpty());
    QFile after(path("keep.pdf"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // A folder that does not exist is refused before any work.
    EXPECT_FALSE(small.write(path("no/such/folder.pdf"), &problem));
}

TEST_F(PdfDocumentTest, ThumbnailsFitThePageIntoTheRequestedSize) {
    const auto page = PdfPage::fromImage(filled({200, 100}, Qt::black));
    const QImage thumb = page->thumbnail({100, 100}, 2.0);
    EXPECT_EQ(thumb.size(), QSize(200, 200));
    EXPECT_EQ(thumb.devicePixelRatio(), 2.0);
    // The wide page fills the middle band, the rest stays clear.
    EXPECT_EQ(thumb.pixelColor(100, 100), QColor(Qt::black));
    EXPECT_EQ(thumb.pixelColor(100, 10).alpha(), 0);
    EXPECT_TRUE(page->thumbnail({0, 10}).isNull());
}

// Found by fuzzing: a page of a file may claim any size, and the editor draws a page at its
// own size; a page 9,000,000 points wide asked for 14 GB. Drawings keep to 16384 pixels a
// side and 64 M pixels by lowering their scale, and still cover the size asked for.
TEST_F(PdfDocumentTest, HugePagesAreDrawnWithinBoundedMemory) {
    QFile fixture(QStringLiteral(VELUNOR_TEST_FIXTURES "/pdf/page_nine_million_points_wide.pdf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const auto huge = PdfDocument::fromData(fixture.readAll());
    ASSERT_TRUE(huge);
    ASSERT_EQ(huge->pageCount(), 1);
    const auto ordinary = PdfPage::fromImage(filled({300, 200}, Qt::black));

    struct Case {
        const char* name;
        PdfPagePtr page;
        QSizeF points;
        QSize pixels; // empty: bounded, not exact
    };
    const Case cases[] = {
        {"a page of ordinary size keeps its scale", ordinary, ordinary->bounds().size(),
         QSize(600, 400)},
        {"9,000,000 x 100 points", huge->pageAt(0), huge->pageAt(0)->bounds().size(), {}},
        {"a square of 100,000 points", ordinary, QSizeF(100000, 100000), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage drawn = c.page->thumbnail(c.points, 2.0);
        ASSERT_FALSE(drawn.isNull());
        EXPECT_LE(drawn.width(), 16384);
        EXPECT_LE(drawn.height(), 16384);
        EXPECT_LE(qint64(drawn.width()) * drawn.height(), 64LL * 1024 * 1024);
        if (!c.pixels.isEmpty())
            EXPECT_EQ(drawn.size(), c.pixels);
        // Whatever the pixels, the drawing covers the points asked for.
        EXPECT_NEAR(drawn.deviceIndependentSize().width() / c.points.width(), 1.0, 0.01);
    }
}

TEST(PdfPictures, JpegHeadersAreReadOnlyWhenAPdfCanHoldThem) {
    const QByteArray colour = jpegBytes(filled({33, 21}, Qt::red));
    const auto info = PdfPictures::jpegInfo(colour);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 33);
    EXPECT_EQ(info->height, 21);
    EXPECT_EQ(info->components, 3);
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(10);
    ASSERT_TRUE(PdfPictures::jpegInfo(jpegBytes(grey)));
    EXPECT_EQ(PdfPictures::jpegInfo(jpegBytes(grey))->components, 1);
    EXPECT_FALSE(PdfPictures::jpegInfo(colour.left(20))); // cut before its frame header
    const QByteArray photo = jpegBytes(filled({400, 300}, Qt::darkCyan));
    EXPECT_TRUE(PdfPictures::jpegInfo(photo + QByteArray("trailing bytes a camera added")));
    const qsizetype scan = photo.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(photo.size() - scan, 100);
    EXPECT_FALSE(PdfPictures::jpegInfo(photo.left((scan + photo.size()) / 2))); // cut in its data
    EXPECT_FALSE(PdfPictures::jpegInfo(QByteArray("\xFF\xD8\xFF", 3)));
    EXPECT_FALSE(PdfPictures::jpegInfo(QByteArray("PNG")));
    EXPECT_FALSE(PdfPictures::jpegInfo({}));
}

} // namespace

#include "platform/JpegScan.h"

namespace {

QByteArray jpegOf(int width, int height, bool grey) {
    QImage picture(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes;
}

// One pass over the file finds what a decoder would: a header whose pixels the data cannot
// hold, a stream cut short, a frame a PDF reader does not take.
TEST(JpegScanTest, OnlyWholeJpegsWhoseDataHoldsTheirFrameAreTakenAsTheyAre) {
    const QByteArray whole = jpegOf(64, 48, false);
    QByteArray lying = jpegOf(16, 16, false);
    const qsizetype frame = lying.indexOf(QByteArray("\xFF\xC0", 2));
    lying[frame + 5] = char(0xFF), lying[frame + 6] = char(0xDC); // 65500 high
    lying[frame + 7] = char(0xFF), lying[frame + 8] = char(0xDC); // 65500 wide
    QByteArray arithmetic = whole;
    arithmetic[whole.indexOf(QByteArray("\xFF\xC0", 2)) + 1] = char(0xC9);
    // A Huffman table counting more symbols than its segment holds, as a decoder refuses
    // ("bogus Huffman table"), and a quantisation table of a precision there is not.
    QByteArray bogusHuffman = whole;
    bogusHuffman[whole.indexOf(QByteArray("\xFF\xC4", 2)) + 5 + 15] = char(0x60);
    QByteArray badQuantisation = whole;
    badQuantisation[whole.indexOf(QByteArray("\xFF\xDB", 2)) + 4] = char(0x20); // precision 2
    QByteArray noScanComponents = whole;
    noScanComponents[whole.indexOf(QByteArray("\xFF\xDA", 2)) + 4] = 0;
    QByteArray unknownMarker = whole;
    unknownMarker[3] = char(0x60); // where the JFIF segment's marker was
    QByteArray arithmeticConditions = whole;
    arithmeticConditions.insert(2, QByteArray("\xFF\xCC\x00\x04\x00\xFF", 6));
    // A frame header longer than its components: a decoder wants it exact.
    QByteArray longFrame = whole;
    const qsizetype sof = whole.indexOf(QByteArray("\xFF\xC0", 2));
    longFrame[sof + 3] = char(longFrame[sof + 3] + 3);
    longFrame.insert(sof + 2 + 17, QByteArray(3, '\0'));
    QByteArray strangerInScan = whole;
    strangerInScan[whole.indexOf(QByteArray("\xFF\xDA", 2)) + 5] = char(0x7E);
    // A sequential frame codes each component in one scan: a decoder refuses a component
    // named again in a later scan, and two components of one name.
    const qsizetype sos = whole.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype eoi = whole.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const QByteArray scannedTwice =
        whole.left(eoi) + whole.mid(sos, eoi - sos) + QByteArray("\xFF\xD9", 2);
    QByteArray twoOfOneName = whole;
    twoOfOneName[sof + 13] = twoOfOneName[sof + 10];
    const struct {
        const char* what;
        QByteArray bytes;
        bool taken;
    } cases[] = {
        {"colour", whole, true},
        {"grey", jpegOf(33, 17, true), true},
        {"header claiming 65500 x 65500 over 16 x 16", lying, false},
        {"cut in its data", whole.left(whole.size() - 40), false},
        {"no end of image", whole.left(whole.size() - 2), false},
        {"arithmetic coding", arithmetic, false},
        {"Huffman table counting more symbols than it holds", bogusHuffman, false},
        {"quantisation table of an unknown precision", badQuantisation, false},
        {"scan header naming no component", noScanComponents, false},
        {"scan naming a component the frame has not", strangerInScan, false},
        {"sequential frame naming a component in two scans", scannedTwice, false},
        {"frame with two components of one name", twoOfOneName, false},
        {"marker no decoder knows", unknownMarker, false},
        {"frame header longer than its components", longFrame, false},
        {"arithmetic-coding conditions in a Huffman file", arithmeticConditions, false},
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1a\n", 8), false},
    };
    for (const auto& c : cases) {
        const auto info = JpegScan::scan(c.bytes);
        EXPECT_EQ(info.has_value(), c.taken) << c.what;
        EXPECT_EQ(PdfPictures::jpegInfo(c.bytes).has_value(), c.taken) << c.what;
    }
    const auto info = JpegScan::scan(whole);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 48);
    EXPECT_EQ(info->components, 3);
    EXPECT_EQ(info->orientation, 1);
}

} // namespace
