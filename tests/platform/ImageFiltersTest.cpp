#include "platform/ImageFilters.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using ImageFilters::Kind;

QImage solid(QColor color, QSize size = QSize(8, 8)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QColor centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

double saturation(QColor c) {
    return c.hsvSaturationF();
}

// Sepia at 0.8 is the documented matrix mixed with the picture: worked by hand for one colour.
TEST(ImageFilters, SepiaMixesTheMatrixWithThePictureByTheIntensity) {
    struct Case {
        double intensity;
        QColor in, expected;
    };
    // (200, 100, 50): matrix gives (164.95, 146.8, 114.35).
    const Case cases[] = {
        {0.8, QColor(200, 100, 50), QColor(172, 137, 101)},
        {1.0, QColor(200, 100, 50), QColor(165, 147, 114)},
        {0.0, QColor(200, 100, 50), QColor(200, 100, 50)},
        // The matrix rows sum past 1: white clips to white in red and green.
        {0.8, QColor(255, 255, 255), QColor(255, 255, 242)},
    };
    for (const Case& c : cases) {
        const QColor out = centre(ImageFilters::apply(Kind::Sepia, solid(c.in), c.intensity));
        SCOPED_TRACE(c.intensity);
        EXPECT_NEAR(out.red(), c.expected.red(), 1);
        EXPECT_NEAR(out.green(), c.expected.green(), 1);
        EXPECT_NEAR(out.blue(), c.expected.blue(), 1);
    }
}

TEST(ImageFilters, MonoAndNoirAreGreyAndNoirHasTheHarderContrast) {
    const QColor colours[] = {QColor(200, 30, 30), QColor(20, 160, 40), QColor(40, 60, 220),
                              QColor(128, 128, 128)};
    for (Kind kind : {Kind::Mono, Kind::Noir})
        for (QColor in : colours) {
            const QColor out = centre(ImageFilters::apply(kind, solid(in)));
            EXPECT_EQ(out.red(), out.green());
            EXPECT_EQ(out.green(), out.blue());
        }
    // A dark and a light grey move apart under Noir, and barely under Mono.
    const auto spread = [](Kind kind) {
        return centre(ImageFilters::apply(kind, solid(QColor(170, 170, 170)))).red() -
               centre(ImageFilters::apply(kind, solid(QColor(85, 85, 85)))).red();
    };
    EXPECT_LT(spread(Kind::Mono), 85);
    EXPECT_GT(spread(Kind::Noir), 130);
    // Mono is a soft film: black and white lifted and held back a little.
    EXPECT_NEAR(centre(ImageFilters::apply(Kind::Mono, solid(Qt::black))).red(), 8, 1);
    EXPECT_NEAR(centre(ImageFilters::apply(Kind::Mono, solid(Qt::white))).red(), 247, 1);
}

TEST(ImageFilters, ChromeSaturatesColourAndLeavesGreyGrey) {
    const QColor muted(150, 110, 90);
    const QColor out = centre(ImageFilters::apply(Kind::Chrome, solid(muted)));
    EXPECT_GT(saturation(out), saturation(muted) + 0.05);
    const QColor grey = centre(ImageFilters::apply(Kind::Chrome, solid(QColor(100, 100, 100))));
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
}

// Work is split into bands of rows: every row must come out as if filtered alone.
TEST(ImageFilters, BandsCoverEveryRowOnce) {
    QImage noise(37, 501, QImage::Format_ARGB32);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, rng->generate());
    for (Kind kind : {Kind::Mono, Kind::Sepia, Kind::Chrome, Kind::Noir}) {
        const QImage whole = ImageFilters::apply(kind, noise);
        ASSERT_EQ(whole.size(), noise.size());
        for (int y : {0, 1, 250, 499, 500}) {
            const QImage row = ImageFilters::apply(kind, noise.copy(0, y, noise.width(), 1));
            for (int x = 0; x < noise.width(); ++x)
                ASSERT_EQ(whole.pixel(x, y), row.pixel(x, 0)) << int(kind) << " row " << y;
        }
        // Alpha passes through untouched.
        for (int x = 0; x < noise.width(); ++x)
            ASSERT_EQ(qAlpha(whole.pixel(x, 7)), qAlpha(noise.pixel(x, 7)));
    }
}

TEST(ImageFilters, NullPictureGivesNullForEveryFilter) {
    for (Kind kind : {Kind::Mono, Kind::Sepia, Kind::Chrome, Kind::Noir, Kind::Clean})
        EXPECT_TRUE(ImageFilters::apply(kind, QImage()).isNull());
}

// A photographed page: paper darkening into a shadow on the right, text strokes in ink.
QImage shadowedPage() {
    QImage page(600, 800, QImage::Format_RGB32);
    for (int x = 0; x < page.width(); ++x) {
        const int paper = 245 - 110 * x / page.width(); // 245 → 135
        for (int y = 0; y < page.height(); ++y)
            page.setPixel(x, y, qRgb(paper, paper - 4, paper - 12));
    }
    QPainter p(&page);
    for (int line = 0; line < 12; ++line) {
        const int y = 60 + line * 60;
        for (int x = 40; x < 560; x += 26) {
            const int paper = 245 - 110 * x / page.width();
            p.fillRect(x, y, 14, 4, QColor(paper * 30 / 100, paper * 30 / 100, paper * 32 / 100));
            p.fillRect(x + 5, y - 12, 4, 20,
                       QColor(paper * 30 / 100, paper * 30 / 100, paper * 32 / 100));
        }
    }
    return page;
}

TEST(ImageFilters, CleanPageTurnsShadowedPaperWhiteAndKeepsTheInkDark) {
    const QImage page = shadowedPage();
    const QImage clean = ImageFilters::apply(Kind::Clean, page);
    ASSERT_EQ(clean.size(), page.size());
    // Paper between the lines, in the light and deep in the shadow.
    for (int x : {20, 300, 580}) {
        const QColor paper = clean.pixelColor(x, 30);
        EXPECT_GE(paper.red(), 245) << x;
        EXPECT_GE(paper.green(), 245) << x;
        EXPECT_GE(paper.blue(), 240) << x;
    }
    // Ink stays ink, in the shadow too.
    for (int x : {40 + 26 * 1 + 6, 40 + 26 * 19 + 6}) {
        const QColor ink = clean.pixelColor(x, 60 + 2);
        EXPECT_LE(ink.red(), 40) << x;
    }
}

// A page photographed half in shadow: the shadow of a hand or a phone falls across it with a
// hard edge. Clean paper on both sides, no dark streak along the edge, ink kept on both sides.
TEST(ImageFilters, CleanPageLeavesNoStreakAlongAHardShadowEdge) {
    QImage page(900, 1200, QImage::Format_RGB32);
    const int edge = 430;
    for (int x = 0; x < page.width(); ++x) {
        // A two-pixel penumbra, as a phone camera sees a near shadow.
        const double shade = std::clamp((x - edge) / 2.0, 0.0, 1.0);
        const int paper = int(std::lround(238 - 128 * shade));
        for (int y = 0; y < page.height(); ++y)
            page.setPixel(x, y, qRgb(paper, paper - 3, paper - 10));
    }
    QPainter p(&page);
    for (int line = 0; line < 16; ++line) {
        const int y = 70 + line * 70;
        for (int x = 40; x < 860; x += 24) {
            const int paper = x + 7 < edge ? 238 : 110;
            const QColor ink(paper * 25 / 100, paper * 25 / 100, paper * 28 / 100);
            p.fillRect(x, y, 13, 4, ink);
            p.fillRect(x + 4, y - 14, 4, 22, ink);
        }
    }
    p.end();
    const QImage clean = ImageFilters::apply(Kind::Clean, page);
    ASSERT_EQ(clean.size(), page.size());
    // The paper between the lines, across the edge: white or nearly, nowhere a streak.
    int darkest = 255;
    for (int line = 0; line < 16; ++line)
        for (int x = edge - 60; x < edge + 60; ++x)
            darkest = std::min(darkest, qGray(clean.pixel(x, 70 + line * 70 + 30)));
    EXPECT_GE(darkest, 170);
    for (int x : {100, edge - 40, edge + 40, 800})
        EXPECT_GE(qGray(clean.pixel(x, 40)), 240) << x;
    // Ink right beside the edge stays ink on both sides.
    for (int x : {40 + 24 * 15 + 5, 40 + 24 * 18 + 5})
        EXPECT_LE(qGray(clean.pixel(x, 70 * 3 + 2)), 60) << x;
}

} // namespace
