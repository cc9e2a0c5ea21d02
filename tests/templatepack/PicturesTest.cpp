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

std::pair<double, double> luminanceRange(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double low = 1, high = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const double l = PackBundle::luminance(line[x]);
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
TEST(Pictures, BackgroundsAreLightAndEyesAreDark) {
    const struct {
        const char* folder;
        bool light;
        double limit;
    } cases[] = {{"backgrounds", true, 0.45}, {"eyes", false, 0.2}};
    for (const auto& c : cases) {
        const QStringList pictures = files(QString::fromLatin1(c.folder), QStringLiteral("*.png"));
        EXPECT_FALSE(pictures.isEmpty()) << c.folder;
        for (const QString& path : pictures) {
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << path.toStdString();
            EXPECT_FALSE(image.hasAlphaChannel()) << path.toStdString();
            const auto [low, high] = luminanceRange(image);
            if (c.light)
                EXPECT_GE(low, c.limit) << path.toStdString();
            else
                EXPECT_LE(high, c.limit) << path.toStdString();
        }
    }
}
