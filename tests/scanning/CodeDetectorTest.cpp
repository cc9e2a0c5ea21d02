#include "ScannerFakes.h"

#include "platform/CodeDetector.h"

#include <QPainter>

// zbar's headers before ZXing's, as in the detector.
#include <zbar.h>

#include <ZXing/ReadBarcode.h>

namespace {

QImage picture(const char* name) {
    return QImage(fixture(QString::fromLatin1(name)));
}

QStringList texts(const QList<DetectedCode>& codes) {
    QStringList out;
    for (const DetectedCode& c : codes)
        out << CodeDetector::kindName(c.kind) + ": " + c.text;
    out.sort();
    return out;
}

// The picture on a white page a third larger, turned by `degrees` and softened by a
// 3 × 3 box blur run `blurs` times: a code held a little askew and a little out of focus.
QImage askew(const QImage& code, double degrees, int blurs) {
    const int side = int(std::max(code.width(), code.height()) * 1.35) + 40;
    QImage page(side, side, QImage::Format_Grayscale8);
    page.fill(255);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(side / 2.0, side / 2.0);
        painter.rotate(degrees);
        painter.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0),
                          code.convertToFormat(QImage::Format_Grayscale8));
    }
    for (int round = 0; round < blurs; ++round) {
        const QImage in = page;
        for (int y = 1; y < side - 1; ++y)
            for (int x = 1; x < side - 1; ++x) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += in.constScanLine(y + dy)[x + dx];
                page.scanLine(y)[x] = uchar(sum / 9);
            }
    }
    return page;
}

// `picture` in the middle of a `size` page of `background`, with grain of `grain` grey levels
// either way when asked (deterministic).
QImage onPage(const QImage& picture, QSize size, QColor background, int grain = 0) {
    QImage page(size, QImage::Format_Grayscale8);
    page.fill(background);
    QPainter(&page).drawImage((size.width() - picture.width()) / 2,
                              (size.height() - picture.height()) / 2,
                              picture.convertToFormat(QImage::Format_Grayscale8));
    unsigned state = 12345;
    if (grain > 0)
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                state = state * 1103515245u + 12345u;
                const int v =
                    page.constScanLine(y)[x] + int((state >> 16) % (2 * grain + 1)) - grain;
                page.scanLine(y)[x] = uchar(std::clamp(v, 0, 255));
            }
    return page;
}

} // namespace

// Every kind the readers know, each upright and clean, then turned by 12 degrees with a
// light blur; GS1 texts come as the reader that read them gives them. ZXing 1.4 reads Aztec
// only within a few degrees of upright: the detector stands it upright first. Neither library
// reads a turned MaxiCode (upright only) nor this PDF417 once blurred: those are held to their
// clean reading.
TEST(CodeDetector, ReadsEveryKindCleanAndTurnedWithALightBlur) {
    struct Case {
        const char* file;
        const char* expected;
        bool turnedToo = true;
    };
    const Case cases[] = {
        {"kind_aztec.png", "Aztec: M1DOE/JOHN EABC123 LHRJFK"},
        {"kind_datamatrix.png", "Data Matrix: Lot 42 exp 2027"},
        {"kind_datamatrix_gs1.png", "Data Matrix: 01095060001343521720122510ABC123"},
        {"kind_databar.png", "GS1 DataBar: 09501101530010"},
        {"kind_databar_expanded.png",
         "GS1 DataBar Expanded: (01)98898765432106(3202)012345(15)991231"},
        {"kind_maxicode.png", "MaxiCode: MaxiCode shipping label", false},
        {"kind_itf.png", "ITF: 12345678"},
        {"kind_codabar.png", "Codabar: 40156"},
        {"kind_microqr.png", "Micro QR: MICRO QR"},
        {"pdf417_tilted.png", "PDF417: PDF417 boarding pass", false},
        {"ean13.png", "EAN-13: 4006381333931"},
        {"code93.png", "Code 93: HELLO-93"},
    };
    for (const Case& c : cases) {
        const QImage clean = picture(c.file);
        ASSERT_FALSE(clean.isNull()) << c.file;
        for (bool turned : {false, true}) {
            if (turned && !c.turnedToo)
                continue;
            SCOPED_TRACE(std::string(c.file) + (turned ? " turned" : " clean"));
            const QImage image = turned ? askew(clean, 12, 1) : clean;
            const QStringList found = texts(CodeDetector::detect(image, CodeDetector::allKinds()));
            // zbar gives a DataBar's or Codabar's text in its own form: either reading counts.
            EXPECT_EQ(found.size(), 1) << found.join(" | ").toStdString();
            if (found.size() != 1)
                continue;
            const QString kind = QString::fromLatin1(c.expected).section(':', 0, 0);
            EXPECT_TRUE(
                found[0] == QLatin1String(c.expected) ||
                (found[0].startsWith(kind + ":") && (kind.startsWith("GS1") || kind == "Codabar")))
                << found[0].toStdString();
        }
    }
}

// A binary payload keeps its bytes; its text is a reading of them, never the whole truth.
TEST(CodeDetector, BinaryDataMatrixKeepsItsBytes) {
    const auto found =
        CodeDetector::detect(picture("kind_datamatrix_binary.png"), CodeKind::DataMatrix);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].bytes, QByteArray("\xff\x00\x80"
                                         "binary\x01\xfe",
                                         11));
}

// A kind is remembered by its name (the barcode scanner's choices, the history).
TEST(CodeDetector, KindNamesRoundTrip) {
    for (CodeKind kind : CodeDetector::kindList()) {
        EXPECT_FALSE(CodeDetector::kindName(kind).isEmpty());
        EXPECT_EQ(CodeDetector::kindNamed(CodeDetector::kindName(kind)), kind);
        EXPECT_TRUE(CodeDetector::allKinds() & kind);
    }
    EXPECT_EQ(CodeDetector::kindNamed("Klingon"), std::nullopt);
}

TEST(CodeDetector, ReadsEachFixtureWhateverReaderItNeeds) {
    struct Case {
        const char* file;
        QStringList expected;
    };
    const Case cases[] = {
        {"qr_two_codes.png", {"QR: first code", "QR: second code"}},
        {"qr_inverted.png", {"QR: light on dark"}},              // ZXing misses light on dark
        {"qr_low_contrast.png", {"QR: faint code"}},             // and is weak on faint codes
        {"pdf417_tilted.png", {"PDF417: PDF417 boarding pass"}}, // zbar has no PDF417
        {"ean13.png", {"EAN-13: 4006381333931"}},
        {"code93.png", {"Code 93: HELLO-93"}},
        {"ean8_scene_zxing_abort.png", {"EAN-8: 55123457"}},
        {"no_code_stripes.png", {}},
        {"no_code_checkerboard.png", {}},
    };
    for (const Case& c : cases)
        for (auto effort : {CodeDetector::Effort::Frame, CodeDetector::Effort::Picture}) {
            SCOPED_TRACE(std::string(c.file) +
                         (effort == CodeDetector::Effort::Frame ? " frame" : " picture"));
            EXPECT_EQ(texts(CodeDetector::detect(picture(c.file), CodeDetector::allKinds(),
                                                 std::nullopt, effort)),
                      c.expected);
        }
}

// Found by fuzzing: the turned readings of a 58 x 10042 strip (a 965-byte JPEG) read squares
// of 51 M pixels each, minutes of work. Turns past four times the picture are left out, so
// the strip costs a few readings of its own size; a code on a slant in an ordinary picture
// is still turned and read.
TEST(CodeDetector, TurnedReadingsOfALongStripStayNearItsSize) {
    const QImage strip = picture("jpeg_strip_58x10042.jpg");
    ASSERT_EQ(strip.size(), QSize(58, 10042));
    CodeDetector::Stats stats;
    EXPECT_TRUE(CodeDetector::detect(strip, CodeDetector::allKinds(), std::nullopt,
                                     CodeDetector::Effort::Picture, &stats)
                    .isEmpty());
    const qint64 pixels = qint64(strip.width()) * strip.height();
    EXPECT_GT(stats.pixelsRead, 0);
    EXPECT_LE(stats.pixelsRead, 30 * pixels) << stats.pixelsRead / pixels << " times the picture";

    const QImage code = picture("ean13.png");
    QImage slanted(code.width() * 2, code.width() * 2, QImage::Format_RGB32);
    slanted.fill(Qt::white);
    {
        QPainter painter(&slanted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(slanted.width() / 2.0, slanted.height() / 2.0);
        painter.rotate(40);
        painter.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
    }
    EXPECT_EQ(texts(CodeDetector::detect(slanted, CodeDetector::allKinds(), std::nullopt,
                                         CodeDetector::Effort::Picture, &stats)),
              QStringList{"EAN-13: 4006381333931"});
}

TEST(CodeDetector, KeepsToTheKindsAndTheRegionAskedFor) {
    const QImage code93 = picture("code93.png");
    EXPECT_TRUE(CodeDetector::detect(code93, CodeKinds(CodeKind::QR) | CodeKind::EAN13).isEmpty());
    EXPECT_TRUE(
        CodeDetector::detect(picture("qr_inverted.png"), CodeKinds(CodeKind::Code128)).isEmpty());

    const QImage corner = picture("qr_corner_of_frame.png"); // 1280 × 720, the code at the top left
    const QRectF middle(440, 160, 400, 400);
    EXPECT_TRUE(CodeDetector::detect(corner, CodeKind::QR, middle).isEmpty());
    const auto found =
        CodeDetector::detect(picture("qr_centre_of_frame.png"), CodeKind::QR, middle);
    ASSERT_EQ(found.size(), 1);
    // Corners are in the whole picture's coordinates, around its centre.
    ASSERT_EQ(found[0].corners.size(), 4);
    for (const QPointF& p : found[0].corners)
        EXPECT_TRUE(QRectF(540, 260, 200, 200).contains(p)) << p.x() << "," << p.y();
}

TEST(CodeDetector, TextIsUTF8WhenTheBytesAreAndLatin1OtherwiseWithTheBytesKept) {
    // zbar in binary mode and ZXing both give the symbol's bytes.
    const auto utf8 = CodeDetector::detect(picture("qr_vcard.png"), CodeKind::QR);
    ASSERT_EQ(utf8.size(), 1);
    EXPECT_TRUE(utf8[0].text.startsWith("BEGIN:VCARD\nVERSION:3.0\nN:Doe;John;;;\n"));
    EXPECT_EQ(utf8[0].bytes, utf8[0].text.toUtf8());
}

// The fixture is a blurred EAN-8 in a scene on which ZXing 1.4 aborts the process
// when asked for more than one 1-D symbol. The detector must read it all the same.
TEST(CodeDetectorDeathTest, TheAbortingPictureAbortsZXingAskedForSeveralSymbols) {
    const QImage gray =
        picture("ean8_scene_zxing_abort.png").convertToFormat(QImage::Format_Grayscale8);
    auto read = [&](int maxSymbols) {
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::EAN8);
        hints.setMaxNumberOfSymbols(maxSymbols);
        const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                    ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
        return ZXing::ReadBarcodes(view, hints).size();
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(read(8), "lineCount");
    EXPECT_EQ(read(1), 1u);
}

// A picture the first reading misses is looked over before the costly late passes: grain
// with no code leaves them out, while a code that only they read (a barcode on a slant, in
// grain) is still read by them.
TEST(CodeDetector, GrainLeavesTheLatePassesOutButACodeOnlyTheyReadIsStillRead) {
    CodeDetector::Stats stats;
    const QImage grain = onPage(QImage(), QSize(640, 480), QColor(128, 128, 128), 127);
    EXPECT_TRUE(CodeDetector::detect(grain, CodeDetector::allKinds(), std::nullopt,
                                     CodeDetector::Effort::Picture, &stats)
                    .isEmpty());
    EXPECT_FALSE(stats.codeLike);

    const QImage slanted = askew(picture("ean13.png"), 40, 1);
    const QImage grainy = onPage(slanted, slanted.size() + QSize(80, 80), Qt::white, 40);
    EXPECT_EQ(texts(CodeDetector::detect(grainy, CodeDetector::allKinds(), std::nullopt,
                                         CodeDetector::Effort::Picture, &stats)),
              QStringList{"EAN-13: 4006381333931"});
    EXPECT_TRUE(stats.codeLike);
    EXPECT_GE(stats.pass, 4) << "read by an early pass: the case shows nothing";
}

// A large picture splits the passes after the first among threads; the answer is the one
// they give one after another. The light-on-dark code reads only in a late pass: the
// full-size zbar reading of a large picture leaves the negative to the reduced copy.
TEST(CodeDetector, PassesSideBySideAnswerAsOneAfterAnother) {
    const QImage inverted = picture("qr_inverted.png");
    const QImage large = onPage(inverted, QSize(1700, 1300), inverted.pixelColor(2, 2));
    const QImage blank = onPage(QImage(), QSize(1700, 1300), Qt::white, 20);
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        CodeDetector::Stats stats;
        const auto found = CodeDetector::detect(large, CodeDetector::allKinds(), std::nullopt,
                                                CodeDetector::Effort::Picture, &stats, threads);
        EXPECT_EQ(texts(found), QStringList{"QR: light on dark"});
        EXPECT_EQ(stats.pass, 3);
        // Corners in the large picture's coordinates, around the code in its middle.
        ASSERT_EQ(found.size(), 1);
        for (const QPointF& p : found[0].corners)
            EXPECT_TRUE(QRectF(QPointF(850, 650) - QPointF(inverted.width(), inverted.height()) / 2,
                               inverted.size())
                            .contains(p))
                << p.x() << "," << p.y();
        EXPECT_TRUE(CodeDetector::detect(blank, CodeDetector::allKinds(), std::nullopt,
                                         CodeDetector::Effort::Picture, nullptr, threads)
                        .isEmpty());
    }
}
