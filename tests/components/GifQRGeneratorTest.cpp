/*
 * Checks that GifQRGenerator's stills and animations carry the colours asked for and can be read
 * back by a QR reader. Backgrounds are made in memory by encoding painted frames with GifCodec; a
 * generated GIF is decoded with the same codec and its frames go to readQr one by one. The failure
 * checks also look at the error text, so its wording is part of what the tests hold fixed.
 */
#include "components/GifQRGenerator.h"
#include "ImageTestUtil.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Frame i is painted with phase i * 5 and lasts 40 + 10 * i ms, so six frames run from 40 to 90 ms
// and differ in both picture and timing. A failed encode gives an empty array, which generateGif
// then refuses.
QByteArray backgroundGif(int frames, QSize size = QSize(200, 160)) {
    std::vector<GifFrame> list;
    for (int i = 0; i < frames; ++i)
        list.push_back(GifFrame{colourfulFrame(size, i * 5), 40 + 10 * i});
    return GifCodec::encode(list).value_or(QByteArray());
}

TEST(GifQRGenerator, StillPictureInTheDarkColourOnClear) {
    const QString content = QStringLiteral("WIFI:T:WPA;S:Café ☕;P:secret;;");
    GifQRGenerator generator(content, QSize(300, 300));
    generator.setForegroundColor(QColor(200, 0, 0));
    generator.setBackgroundColor(Qt::transparent);
    QString error;
    std::optional<QImage> image = generator.generate(&error);
    ASSERT_TRUE(image) << error.toStdString();
    EXPECT_EQ(image->size(), QSize(300, 300));
    EXPECT_EQ(qAlpha(image->pixel(1, 1)), 0) << "the light colour is clear";
    // The probe sits 300 * 3 / 100 + 10 = 19 pixels in from the left and the top. A change to the
    // margin or the module size moves the eye and may need a new point.
    EXPECT_EQ(QColor(image->pixel(image->width() * 3 / 100 + 10, image->width() * 3 / 100 + 10)),
              QColor(200, 0, 0))
        << "the top-left eye is drawn in the dark colour";
    EXPECT_EQ(readQr(*image), content);

    // Lowercase letters take one byte each, and the largest QR code holds 2953 bytes at its lowest
    // correction level, so 3000 fit nowhere.
    GifQRGenerator tooLong(QString(3000, QLatin1Char('z')));
    EXPECT_FALSE(tooLong.generate(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("3000"))) << error.toStdString();
}

TEST(GifQRGenerator, AnimatedCodeOverEveryBackgroundFrame) {
    const QByteArray background = backgroundGif(6);
    GifQRGenerator generator(QStringLiteral("100123"));
    generator.setForegroundColor(Qt::black);
    generator.setBackgroundColor(Qt::transparent);

    GifQRGenerator::AnimationOptions single;
    single.multithreaded = false;
    QString error;
    std::optional<QByteArray> gif = generator.generateGif(background, single, &error);
    ASSERT_TRUE(gif) << error.toStdString();

    auto animation = GifCodec::decodeAnimation(*gif);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->loopCount, 0) << "loops forever";
    ASSERT_EQ(animation->frames.size(), 6u);
    // Distinct colours at one fixed point. Six frames must give at least four, so a frozen
    // background fails while a few frames may still share a colour.
    QSet<QRgb> corners;
    for (const GifFrame& frame : animation->frames) {
        EXPECT_EQ(frame.image.size(), QSize(300, 300));
        // The background's delays are 40 to 90 ms, so this pins down that the output keeps its own
        // even timing.
        EXPECT_EQ(frame.delayMs, 100);
        EXPECT_EQ(readQr(frame.image), QStringLiteral("100123"));
        corners.insert(frame.image.pixel(3, 3));
        EXPECT_EQ(qAlpha(frame.image.pixel(3, 3)), 255) << "the background fills the square";
    }
    EXPECT_GT(corners.size(), 3) << "the background does not move";

    GifQRGenerator::AnimationOptions threaded;
    threaded.multithreaded = true;
    // gif is known to hold a value here, so equality demands that the threaded run succeeds and
    // gives the same bytes.
    EXPECT_EQ(generator.generateGif(background, threaded), gif) << "threads change the result";
}

// Black modules over a black picture vanish; the generator keeps them readable.
TEST(GifQRGenerator, CodeStaysReadableOverADarkBackground) {
    QImage night(120, 120, QImage::Format_ARGB32_Premultiplied);
    night.fill(QColor(5, 5, 20));
    const QByteArray background = *GifCodec::encode({{night, 100}, {night, 100}});
    GifQRGenerator generator(QStringLiteral("100777"));
    generator.setBackgroundColor(Qt::transparent);
    auto gif = generator.generateGif(background);
    ASSERT_TRUE(gif);
    auto frames = GifCodec::decode(*gif);
    ASSERT_TRUE(frames);
    for (const GifFrame& frame : *frames)
        EXPECT_EQ(readQr(frame.image), QStringLiteral("100777"));
}

TEST(GifQRGenerator, BadBackgroundGifGivesNoGif) {
    GifQRGenerator generator(QStringLiteral("100123"));
    const QByteArray good = backgroundGif(2);
    // The last case is a real GIF cut to a third of its length: it starts correctly and then runs
    // out of data.
    const QByteArray cases[] = {QByteArray(), QByteArray("not a gif"), good.left(good.size() / 3)};
    for (const QByteArray& bytes : cases) {
        QString error;
        EXPECT_FALSE(generator.generateGif(bytes, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("The background GIF"))) << error.toStdString();
    }
}

} // namespace
