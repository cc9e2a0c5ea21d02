/*
 * Checks that a GIF write which the system refuses returns false, reports the system's reason and
 * leaves the file already at that path as it was.
 */
#include "components/GifCodec.h"
#include "support/FailingDisk.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(GifWriteFailure, AFileTheSystemRefusesKeepsTheOldGifAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("code.gif");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("precious");
    }
    std::vector<GifFrame> frames;
    for (int i = 0; i < 4; ++i) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromHsv(i * 80, 200, 200));
        frames.push_back(GifFrame{image, 100});
    }
    QString error;
    // Starts as true so that only a false from write itself can satisfy the check below.
    bool written = true;
    {
        // Scoped to this block so that the limit object is gone before the old file is read back.
        FileSizeLimit limit(256);
        written = GifCodec::write(path, frames, GifWriteOptions{}, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains("File too large")) << error.toStdString();
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "precious");
}

} // namespace
