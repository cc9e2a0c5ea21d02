/*
 * Checks that PNG bytes damaged after their image data are mended, and that picture loaders can
 * then read such a file. The first test compares the output of the repair with its input, or walks
 * its chunks and decodes it. The second sends one damaged fixture through file and byte loaders
 * and expects the same 8 x 6 picture from them.
 */
#include "platform/ImagePicker.h"
#include "platform/Images.h"
#include "platform/PdfDocument.h"
#include "platform/PictureBytes.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <functional>

namespace {

// An 8 x 6 PNG whose text chunk after the image data claims 1.5 GB; the file is 312 bytes.
const QString kTailPastEnd =
    QStringLiteral(VELUNOR_TEST_FIXTURES "/pictures/png_text_chunk_past_end.png");

QByteArray fileBytes(const QString& path) {
    // ASSERT_TRUE cannot be used in a function that returns a value, so a file that fails to open
    // is reported here and the test carries on with empty bytes.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The chunk types in order; "!" marks a chunk that runs past the end of the bytes.
QStringList chunkTypes(const QByteArray& png) {
    QStringList types;
    // Skips the 8-byte PNG signature without checking it, so the caller must pass PNG bytes.
    qsizetype at = 8;
    while (at < png.size()) {
        // A chunk takes 12 bytes even with no data: four each for length, type and checksum.
        if (png.size() - at < 12) {
            types << QStringLiteral("!");
            break;
        }
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        // The claimed length is compared with what remains, in 64 bits, so a huge claim cannot
        // overflow the sum or move the position past the end.
        if (qint64(length) > qint64(png.size() - at) - 12) {
            types << QStringLiteral("!");
            break;
        }
        types << QString::fromLatin1(png.mid(at + 4, 4));
        // An IHDR chunk with 13 bytes of data takes 25, so the walk goes from 8 to 33.
        at += 12 + qsizetype(length);
    }
    return types;
}

} // namespace

TEST(PictureBytesTest, RepairsOnlyAPngTailThatRunsPastTheEnd) {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 200));
    const QByteArray intact = pngOf(picture);
    ASSERT_EQ(chunkTypes(intact).constLast(), QStringLiteral("IEND"));
    // IEND carries no data, so dropping the last 12 bytes removes exactly that chunk.
    const QByteArray withoutEnd = intact.left(intact.size() - 12);
    // The search finds the type field, and the chunk starts 4 bytes earlier at its length. Cutting
    // at idat + 10 therefore leaves the length, the type and two bytes of data.
    const qsizetype idat = intact.indexOf("IDAT") - 4;
    const QByteArray jpeg = [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        return bytes;
    }();

    struct Case {
        const char* name;
        QByteArray in;
        bool unchanged;
    };
    const Case cases[] = {
        {"found by fuzzing: a text chunk past the end", fileBytes(kTailPastEnd), false},
        {"no end marker", withoutEnd, false},
        {"a few stray bytes after the image data", withoutEnd + QByteArray("\0\0\x01", 3), false},
        {"a whole PNG", intact, true},
        {"cut inside the image data: fails at once as it is", intact.left(idat + 10), true},
        {"not a PNG", jpeg, true},
        {"empty", QByteArray(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray out = PictureBytes::withIntactPngEnd(c.in);
        // Inputs to be left alone must come back byte for byte. The chunk checks below are skipped
        // for them, as they include a JPEG and an empty array.
        if (c.unchanged) {
            EXPECT_EQ(out, c.in);
            continue;
        }
        const QStringList types = chunkTypes(out);
        EXPECT_FALSE(types.contains(QStringLiteral("!"))) << types.join(',').toStdString();
        EXPECT_EQ(types.constLast(), QStringLiteral("IEND"));
        EXPECT_TRUE(types.contains(QStringLiteral("IDAT")));
        EXPECT_FALSE(QImage::fromData(out, "PNG").isNull());
    }
}

// Every way a picture file comes in reads the damaged PNG's picture, and promptly.
TEST(PictureBytesTest, LoadersReadAPngWithABrokenTail) {
    const QByteArray bytes = fileBytes(kTailPastEnd);
    using Load = std::function<std::optional<QImage>()>;
    // Wraps loaders that take a path or bytes in one signature, so that the same checks serve them
    // all.
    const std::pair<const char*, Load> loaders[] = {
        {"bundle file", [] { return Images::readBundlePicture(kTailPastEnd, "PNG"); }},
        {"bundle bytes",
         [&] { return Images::readBundlePictureData(bytes, QStringLiteral("fixture")); }},
        {"picker file", [] { return DesktopImagePicker::readPicture(kTailPastEnd); }},
        {"picker bytes", [&] { return DesktopImagePicker::readPictureData(bytes); }},
        {"page file",
         [] {
             const auto loaded = PdfPictures::readPictureFile(kTailPastEnd);
             // This loader returns a structure around the picture, so a failed load is turned into
             // an empty optional like the others.
             return loaded ? std::optional<QImage>(loaded->picture) : std::nullopt;
         }},
    };
    for (const auto& [name, load] : loaders) {
        SCOPED_TRACE(name);
        const std::optional<QImage> picture = load();
        // Must come before the picture is dereferenced; a failure here also ends the test, leaving
        // later loaders untried.
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->size(), QSize(8, 6));
    }
}
