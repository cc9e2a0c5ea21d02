/*
 * Runs the program's idphoto command as a separate process and judges it by its exit status, its
 * two output streams and the files it writes. Each test gets its own temporary folder, which also
 * serves as the program's home and holds a two-coloured photo whose colours tell which part was
 * cut out. Written files are read back with Qt, with ImageMagick for the resolution, and as raw
 * bytes where the encoding itself matters. Colours are compared with tolerances because the photos
 * pass through JPEG.
 */
#include "support/OversizedPictures.h"
#include "support/RunProgram.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The folder is created with the fixture object and deleted with it, so files from one test are
// not seen by another. A failed assertion in SetUp keeps the test body from running.
class IdPhotoJob : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        QImage photo(900, 600, QImage::Format_RGB32);
        photo.fill(Qt::red);
        // The strip covers columns 0 to 149. The centre square of a 900 × 600 picture is columns
        // 150 to 749, so it begins exactly where the strip ends.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 150; ++x)
                photo.setPixelColor(x, y, Qt::blue); // only the --crop at x 0 shows blue
        ASSERT_TRUE(photo.save(path("photo.jpg"), "JPEG", 95));
    }
    QString path(const QString& name) const { return work.filePath(name); }

    ProgramRun velunor(const QStringList& args) { return runVelunor(args, {.home = work.path()}); }

    // The resolution as an independent reader (ImageMagick) sees it: "300x300 PixelsPerInch".
    static QString identifyResolution(const QString& file) {
        // Rounding is needed because PNG stores whole dots per metre: 11811 × 0.0254 = 299.9994,
        // not exactly 300. The format string puts the pixel size last, so one comparison covers
        // resolution, unit and size.
        return runProgram(
                   QStringLiteral("identify"),
                   {QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                    QStringLiteral("-format"),
                    QStringLiteral("%[fx:round(resolution.x)]x%[fx:round(resolution.y)] %U %wx%h"),
                    file},
                   {.timeoutMs = 60000})
            .outText()
            .trimmed();
    }

    QTemporaryDir work;
};

TEST_F(IdPhotoJob, WritesEachTypeAtItsPixelSizeWith300DpiInTheFile) {
    // An independent reader of the written resolution (scripts/setup installs it).
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        << "ImageMagick's identify is not installed";
    struct Case {
        const char* type;
        const char* size;
    };
    for (const Case& c :
         {Case{"passport", "413x531"}, Case{"pan", "1016x638"}, Case{"aadhaar", "1016x638"},
          Case{"driving", "413x531"}, Case{"square", "602x602"}}) {
        const QString out = path(QStringLiteral("%1.png").arg(QLatin1String(c.type)));
        const ProgramRun run =
            velunor({QStringLiteral("idphoto"), QStringLiteral("--type"), QLatin1String(c.type),
                     path(QStringLiteral("photo.jpg")), QStringLiteral("--out"), out});
        ASSERT_EQ(run.status, 0) << c.type << ": " << run.err.toStdString();
        // The message must name the output path as it was given, followed by the format and pixel
        // size.
        EXPECT_TRUE(run.outText().startsWith(QStringLiteral("wrote ") + out +
                                             QStringLiteral(" (PNG ") + QLatin1String(c.size)))
            << run.out.toStdString();
        EXPECT_EQ(identifyResolution(out),
                  QStringLiteral("300x300 PixelsPerInch %1").arg(QLatin1String(c.size)))
            << c.type;
    }
    // The centre square holds none of the blue strip at the picture's left.
    const QImage centred(path(QStringLiteral("passport.png")));
    // Samples near the left edge, in the middle and near the right edge of the 413-pixel width.
    // Row 265 is the middle of the canvas, well inside the photo and away from the white bands. A
    // little blue is allowed for JPEG loss.
    for (int x : {2, 206, 410})
        EXPECT_LT(centred.pixelColor(x, 265).blue(), 40) << x;

    const QString sheet = path(QStringLiteral("sheet.png"));
    // Also covers the option form with an equals sign; the runs above pass the value as a separate
    // argument.
    const ProgramRun run = velunor({QStringLiteral("idphoto"), QStringLiteral("--type=passport"),
                                    path(QStringLiteral("photo.jpg")), QStringLiteral("--sheet"),
                                    QStringLiteral("a4"), QStringLiteral("--out"), sheet});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.outText().contains(QStringLiteral("30 copies of 413x531 on A4")))
        << run.out.toStdString();
    EXPECT_EQ(identifyResolution(sheet), QStringLiteral("300x300 PixelsPerInch 2480x3508"));
}

// A camera-sized JPEG is decoded reduced, turned by its orientation tag: the square is cut
// where the upright picture has it, and the photo is written opaque (PNG colour type 2, RGB).
TEST_F(IdPhotoJob, ALargeTurnedPhotoIsCutWhereItsUprightSquareIs) {
    // Stored 2400 × 1800, red left and blue right; shown a quarter turn clockwise, so red on
    // top and blue below, 1800 × 2400.
    QImage stored(2400, 1800, QImage::Format_RGB32);
    // The colour border at stored column 1200 becomes row 1200 of the upright picture, which is
    // what the crop below is measured against.
    stored.fill(Qt::red);
    for (int y = 0; y < 1800; ++y)
        for (int x = 1200; x < 2400; ++x)
            stored.setPixelColor(x, y, Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(stored.save(&buffer, "JPEG", 90));
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end. The break after the first piece is needed too: the E of Exif is a hex digit and would
    // otherwise be read as part of the escape before it.
    const QByteArray exif("\xFF\xE1\x00\x22"
                          "Exif\x00\x00"
                          "MM\x00\x2A\x00\x00\x00\x08"
                          "\x00\x01"
                          "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                          "\x00\x00\x00\x00",
                          36);
    QFile file(path(QStringLiteral("camera.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The segment goes directly after the two-byte marker that starts a JPEG, ahead of everything
    // Qt wrote.
    file.write(jpeg.left(2) + exif + jpeg.mid(2));
    file.close();

    const QString out = path(QStringLiteral("passport.png"));
    // The square's upper half is red, its lower half blue.
    const ProgramRun run =
        velunor({QStringLiteral("idphoto"), QStringLiteral("--type"), QStringLiteral("passport"),
                 file.fileName(), QStringLiteral("--crop"), QStringLiteral("300,600,1200"),
                 QStringLiteral("--out"), out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QImage photo(out);
    ASSERT_EQ(photo.size(), QSize(413, 531));
    EXPECT_FALSE(photo.hasAlphaChannel());
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A PNG begins with 8 signature bytes, 4 of length, 4 of chunk name, 4 each of width and
    // height and 1 of bit depth, so the colour type is at offset 25. The size check above has
    // already shown that the file holds a full header.
    EXPECT_EQ(written.read(26).at(25), 2); // IHDR colour type: RGB
    // The 413-pixel square sits between white bands of 59 pixels.
    EXPECT_EQ(photo.pixelColor(206, 20), QColor(Qt::white));
    // Offsets are added to the 59 rows of the upper band. The 1200-pixel square is reduced to 413
    // rows, so the border falls near row 206 of it; 196 and 216 lie about ten rows to either side
    // and would catch a cut that is off by some 30 source pixels.
    EXPECT_GT(photo.pixelColor(206, 59 + 150).red(), 200);
    EXPECT_LT(photo.pixelColor(206, 59 + 150).blue(), 60);
    EXPECT_GT(photo.pixelColor(206, 59 + 260).blue(), 200);
    EXPECT_LT(photo.pixelColor(206, 59 + 260).red(), 60);
    EXPECT_GT(photo.pixelColor(206, 59 + 196).red(), 200); // the edge stays at the middle
    EXPECT_GT(photo.pixelColor(206, 59 + 216).blue(), 200);
}

// First cuts a square that is half strip and half red, then runs a table of wrong calls. Those
// must fail without touching an existing output file.
TEST_F(IdPhotoJob, CropPicksTheSquareAndBadInputFailsWithAMessage) {
    const QString out = path(QStringLiteral("crop.png"));
    ProgramRun run =
        velunor({QStringLiteral("idphoto"), QStringLiteral("--type"), QStringLiteral("square"),
                 path(QStringLiteral("photo.jpg")), QStringLiteral("--crop"),
                 QStringLiteral("0,100,300"), QStringLiteral("--out"), out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QImage cropped(out);
    EXPECT_EQ(cropped.size(), QSize(602, 602));
    // The square covers source columns 0 to 299 and is enlarged to 602, so the strip ends near
    // column 301. Column 100 comes from source column 50 and column 500 from about 249.
    EXPECT_GT(cropped.pixelColor(100, 300).blue(), 200); // the strip, at the square's left
    EXPECT_LT(cropped.pixelColor(100, 300).red(), 40);
    EXPECT_GT(cropped.pixelColor(500, 300).red(), 200);

    // This file has two uses: it is the output path of most failing calls, so its content shows
    // whether a failed run wrote anything, and it is the input that has a picture's name but no
    // picture in it.
    QFile precious(path(QStringLiteral("keep.png")));
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("precious");
    precious.close();
    struct Case {
        const char* what;
        QStringList args;
        const char* message;
    };
    const QString photo = path(QStringLiteral("photo.jpg"));
    const QString keep = path(QStringLiteral("keep.png"));
    // A small file declaring 72 million pixels is refused before it is decoded.
    QFile huge(path(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 9000 × 8000 is 72 million pixels, and the expected message repeats both numbers.
    huge.write(pngOfSize(QSize(9000, 8000)));
    huge.close();
    const Case cases[] = {
        {"unknown type", {"--type", "visa", photo, "--out", keep}, "unknown type 'visa'"},
        {"no type", {photo, "--out", keep}, "--type is required"},
        {"no picture", {"--type", "pan", "--out", keep}, "no picture given"},
        {"not a picture",
         {"--type", "pan", path("keep.png"), "--out", path("x.png")},
         "cannot read the picture"},
        {"missing picture",
         {"--type", "pan", path("none.jpg"), "--out", keep},
         "cannot read the picture"},
        {"huge picture",
         {"--type", "pan", path("huge.png"), "--out", keep},
         "too large (9000 × 8000 pixels)"},
        {"crop outside",
         {"--type", "pan", photo, "--crop", "700,0,300", "--out", keep},
         "does not lie inside"},
        {"crop malformed",
         {"--type", "pan", photo, "--crop", "1,2", "--out", keep},
         "--crop needs x,y,side"},
        {"not png", {"--type", "pan", photo, "--out", path("x.jpg")}, "must end in .png"},
        {"bad paper",
         {"--type", "pan", photo, "--sheet", "a5", "--out", keep},
         "--sheet takes 10x15 or a4"},
        {"missing folder", {"--type", "pan", photo, "--out", path("no/such/x.png")}, "no/such"},
    };
    // Each failure has the same shape: status 2, the reason on the error stream and nothing on
    // standard output, so a script reading the output does not mistake an error for a result.
    for (const Case& c : cases) {
        run = velunor(QStringList{QStringLiteral("idphoto")} + c.args);
        EXPECT_EQ(run.status, 2) << c.what;
        // The expected text is decoded as UTF-8 because one message contains the × sign.
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << c.what;
    }
    // Read after all the cases, so a single call that truncated or replaced the file is enough to
    // fail here.
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), QByteArray("precious"));
}

} // namespace
