#include "platform/ImagePicker.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A JPEG whose Exif orientation tag says "turn a quarter clockwise to show", as phone
// cameras write it: stored 60 × 40, red on the left, blue on the right.
QByteArray jpegTurnedByItsTag() {
    QImage stored(60, 40, QImage::Format_RGB32);
    stored.fill(Qt::red);
    for (int y = 0; y < 40; ++y)
        for (int x = 30; x < 60; ++x)
            stored.setPixelColor(x, y, Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    const QByteArray exif("\xFF\xE1\x00\x22"
                          "Exif\x00\x00"
                          "MM\x00\x2A\x00\x00\x00\x08"
                          "\x00\x01"
                          "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                          "\x00\x00\x00\x00",
                          36);
    return jpeg.left(2) + exif + jpeg.mid(2);
}

TEST(PictureReadingTest, PhotosAreTurnedUprightByTheirOrientationTag) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("phone.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpegTurnedByItsTag());
    file.close();
    const std::optional<QImage> picture = DesktopImagePicker::readPicture(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(40, 60));
    EXPECT_GT(picture->pixelColor(20, 10).red(), 200); // what was the left is now the top
    EXPECT_GT(picture->pixelColor(20, 50).blue(), 200);
}

// The decoder's shrinking works on the stored picture; the size and the reduced picture come
// upright all the same.
TEST(PictureReadingTest, ReducedPicturesAndSizesAreUprightToo) {
    const QByteArray jpeg = jpegTurnedByItsTag();
    EXPECT_EQ(DesktopImagePicker::pictureSize(jpeg), QSize(40, 60));
    const std::optional<QImage> half = DesktopImagePicker::readPictureData(jpeg, nullptr, 2);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->size(), QSize(20, 30));
    EXPECT_GT(half->pixelColor(10, 5).red(), 200);
    EXPECT_GT(half->pixelColor(10, 25).blue(), 200);
    QString problem;
    EXPECT_FALSE(DesktopImagePicker::pictureSize("not a picture", &problem));
    EXPECT_FALSE(problem.isEmpty());
}

} // namespace
