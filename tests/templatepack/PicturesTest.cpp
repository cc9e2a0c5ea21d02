#include "PackBundle.h"

#include <QDir>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

QStringList files(const QString& folder, const QString& pattern) {
    QDir dir(PackBundle::root() + QLatin1Char('/') + folder);
    QStringList out;
    for (const QString& name : dir.entryList({pattern}, QDir::Files))
        out << dir.filePath(name);
    return out;
}

std::pair<double, double> luminanceRange(const QImage& image,
                                         double (*measure)(QRgb) = PackBundle::luminance) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double low = 1, high = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const double l = measure(line[x]);
            low = std::min(low, l);
            high = std::max(high, l);
        }
    }
    return {low, high};
}

} // namespace

// A code lies over every frame at 80 % opacity: GIFs must be real, looping
// animations whose frames stay light.
TEST(Pictures, GifBackgroundsAreLightLoopingAnimations) {
    const QStringList gifs = files(QStringLiteral("template"), QStringLiteral("*.gif"));
    ASSERT_FALSE(gifs.isEmpty());
    for (const QString& path : gifs) {
        QImageReader reader(path);
        ASSERT_TRUE(reader.canRead()) << path.toStdString();
        EXPECT_TRUE(reader.supportsAnimation()) << path.toStdString();
        EXPECT_EQ(reader.loopCount(), -1) << path.toStdString() << " should loop forever";
        std::vector<QImage> frames;
        QImage frame;
        while (reader.read(&frame)) {
            EXPECT_GT(reader.nextImageDelay(), 0) << path.toStdString();
            frames.push_back(frame);
        }
        EXPECT_GE(frames.size(), 10u) << path.toStdString();
        EXPECT_LE(frames.size(), 30u) << path.toStdString();
        ASSERT_FALSE(frames.empty());
        EXPECT_LE(frames.front().width(), 300) << path.toStdString();
        EXPECT_LE(frames.front().height(), 300) << path.toStdString();
        EXPECT_NE(frames.front(), frames[frames.size() / 2])
            << path.toStdString() << " does not move";
        for (const QImage& f : frames)
            EXPECT_GE(luminanceRange(f).first, 0.6) << path.toStdString();
    }
}

// Pictures behind the code stay light; eye pictures that fill the finders stay dark.
// Behind the code "light" is the grey level a reader sees: below it, a reader's local
// threshold stops telling the light modules of a short, large-moduled code from its dark
// ones.
TEST(Pictures, BackgroundsAreLightAndEyesAreDark) {
    const struct {
        const char* folder;
        bool light;
        double limit;
        double (*measure)(QRgb);
    } cases[] = {{"backgrounds", true, 0.78, PackBundle::luma},
                 {"eyes", false, 0.2, PackBundle::luminance}};
    for (const auto& c : cases) {
        const QStringList pictures = files(QString::fromLatin1(c.folder), QStringLiteral("*.png"));
        EXPECT_FALSE(pictures.isEmpty()) << c.folder;
        for (const QString& path : pictures) {
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << path.toStdString();
            EXPECT_FALSE(image.hasAlphaChannel()) << path.toStdString();
            const auto [low, high] = luminanceRange(image, c.measure);
            if (c.light)
                EXPECT_GE(low, c.limit) << path.toStdString();
            else
                EXPECT_LE(high, c.limit) << path.toStdString();
        }
    }
}

// A logo covers the square cleared of modules under it, and its middle stays light: a
// dark disc in the middle of a code is taken for a finder pattern by some readers.
TEST(Pictures, LogosFillTheirSquareAroundALightMiddle) {
    const QStringList logos = files(QStringLiteral("logos"), QStringLiteral("*.png"));
    ASSERT_FALSE(logos.isEmpty());
    for (const QString& path : logos) {
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        QRect opaque;
        int middle = 0, darkInMiddle = 0;
        const QRect centre(image.width() / 5, image.height() / 5, image.width() * 3 / 5,
                           image.height() * 3 / 5);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) > 128)
                    opaque |= QRect(x, y, 1, 1);
                if (centre.contains(x, y)) {
                    ++middle;
                    darkInMiddle += qAlpha(p) > 128 && PackBundle::luma(p) < 0.5;
                }
            }
        EXPECT_GE(opaque.width(), image.width() * 0.95) << path.toStdString();
        EXPECT_GE(opaque.height(), image.height() * 0.95) << path.toStdString();
        EXPECT_LE(double(darkInMiddle) / middle, 0.3) << path.toStdString();
    }
}
