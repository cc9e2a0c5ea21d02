/*
 * Checks that the bytes from PngWriter decode through Qt's image reader to the same pixels, size
 * and alpha channel that went in, all in memory, and that a null picture gives an error message
 * instead of bytes.
 */
#include "components/PngWriter.h"
#include "ImageTestUtil.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

QImage readBack(const QByteArray& png) {
    QBuffer buffer;
    // QBuffer ignores setData once it is open, so the bytes go in first.
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

TEST(PngWriter, PicturesComeBackPixelForPixel) {
    QImage seeThrough(70, 50, QImage::Format_ARGB32_Premultiplied);
    seeThrough.fill(Qt::transparent);
    QPainter painter(&seeThrough);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 30, 90, 160));
    painter.drawEllipse(QRectF(5, 5, 60, 40));
    // Painting must be finished before the picture is copied into the table below.
    painter.end();

    struct Case {
        const char* name;
        QImage picture;
        bool alpha;
    };
    // The one-pixel-wide picture is fully opaque yet expects an alpha channel, because its format
    // has one: the format decides, not the pixel values.
    const Case cases[] = {
        {"see-through", seeThrough, true},
        {"opaque", colourfulFrame(QSize(64, 48), 2).convertToFormat(QImage::Format_RGB32), false},
        {"one pixel wide", colourfulFrame(QSize(1, 40), 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<QByteArray> png = PngWriter::encode(c.picture, &error);
        ASSERT_TRUE(png) << error.toStdString();
        EXPECT_TRUE(png->startsWith("\x89PNG\r\n\x1a\n"));
        const QImage back = readBack(*png);
        ASSERT_EQ(back.size(), c.picture.size());
        EXPECT_EQ(back.hasAlphaChannel(), c.alpha);
        // QImage equality also compares formats, and the reader may pick another one, so both
        // sides are converted first.
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  c.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

TEST(PngWriter, NoPictureIsAnError) {
    QString error;
    EXPECT_FALSE(PngWriter::encode(QImage(), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
