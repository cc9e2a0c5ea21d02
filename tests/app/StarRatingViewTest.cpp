/*
 * Checks how StarRatingView draws, tracks touches, reports changes and keeps its range. Drawing is
 * tested by painting into an image and sampling two points of each star, which turns the picture
 * into a short string such as FFFHE. The other tests call the tracking and accessibility methods
 * directly, without showing the view. Many of them rest on the difference between storedValue,
 * which keeps what was set, and value, which reads it clamped to the range.
 */
#include "ui/StarRatingView.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Differs from white, from the magenta canvas and from the test pictures, so a sampled pixel has
// one meaning.
const QColor kTint(0x06, 0x4B, 0x4B);

// What star i looks like in a drawing of 226 x 44 (five 44-point stars one point
// apart, the first at x = 1): F filled, H the left half only, E empty, or the
// colour letter of a picture.
QString starsIn(const QImage& image, const std::map<QRgb, QChar>& pictures = {}) {
    QString out;
    // Names one sampled colour: a picture's letter, a dot for the white background, # for the tint
    // and ? for anything unexpected, such as a blended edge.
    auto kind = [&](QColor c) -> QChar {
        for (const auto& [rgb, letter] : pictures)
            if (c.rgb() == rgb)
                return letter;
        if (c == QColor(Qt::white))
            return QLatin1Char('.');
        if (c == kTint)
            return QLatin1Char('#');
        return QLatin1Char('?');
    };
    for (int i = 0; i < 5; ++i) {
        // 44 points of star and one of gap give the left edges 1, 46, 91, 136 and 181.
        const int x = 1 + 45 * i;
        // Inside the star's body, left and right of its middle.
        const QChar left = kind(image.pixelColor(x + int(0.40 * 44), int(0.55 * 44)));
        // The samples lie 17 and 27 pixels into the star, on either side of its middle at 22, and
        // 24 down. A star filled to one half therefore reads as H, while one filled to 0.7 ends
        // near pixel 31, covers both samples and reads as F.
        const QChar right = kind(image.pixelColor(x + int(0.62 * 44), int(0.55 * 44)));
        if (left == '#' && right == '#')
            out += 'F';
        else if (left == '#' && right == '.')
            out += 'H';
        else if (left == '.' && right == '.')
            out += 'E';
        else if (left == right)
            out += left;
        else
            out += QString(left) + right;
    }
    return out;
}

// Paints onto magenta so that a spot the view leaves unpainted reads as ? and cannot pass for
// white background. The default width is 5 stars of 44, 4 gaps of 1 and a margin of 1 at each
// side: 226.
QImage draw(const StarRatingView& view, QSize size = QSize(226, 44)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    view.drawInto(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// A picture of one colour, so that a sample tells which of the pictures was drawn.
StarRatingView::StarImage solid(QColor colour) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return {image, false};
}

TEST(StarRatingView, DrawingTable) {
    struct Case {
        const char* name;
        double value;
        bool half, accurate;
        int images; // 0 none, 2 empty and filled, 3 all three
        const char* stars;
    };
    // Pictures: r filled, g the half picture's left part, b empty; "g." is a half picture
    // drawn over the left half only.
    const Case cases[] = {
        {"3.5 accurate half stars", 3.5, true, true, 0, "FFFHE"},
        {"3.2 inaccurate: a half star", 3.2, true, false, 0, "FFFHE"},
        {"3.7 accurate: most of star 4", 3.7, true, true, 0, "FFFFE"},
        {"3.2 without half stars: drawn full", 3.2, false, true, 0, "FFFFE"},
        {"whole value", 2, true, true, 0, "FFEEE"},
        {"zero", 0, true, true, 0, "EEEEE"},
        {"above the maximum", 7, true, true, 0, "FFFFF"},
        {"three pictures", 3.5, true, true, 3, "rrrg.b"},
        {"two pictures: the half star is the outline", 3.5, true, true, 2, "rrrHb"},
        {"pictures without half stars", 3.5, false, true, 3, "rrrrb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, because the pictures and switches of the one before would
        // otherwise carry over.
        StarRatingView view;
        view.setTintColor(kTint);
        view.setValue(c.value);
        view.setAllowsHalfStars(c.half);
        view.setAccurateHalfStars(c.accurate);
        // The pictures are passed in the order empty, half, filled. With no half picture, the half
        // star falls back to the tinted shape while the others still use theirs.
        if (c.images == 2)
            view.setStarImages(solid(Qt::blue), {}, solid(Qt::red));
        if (c.images == 3)
            view.setStarImages(solid(Qt::blue), solid(Qt::green), solid(Qt::red));
        const QImage image = draw(view);
        EXPECT_EQ(starsIn(image, {{QColor(Qt::red).rgb(), 'r'},
                                  {QColor(Qt::green).rgb(), 'g'},
                                  {QColor(Qt::blue).rgb(), 'b'}}),
                  QString::fromLatin1(c.stars));
        // The background is white where no star is.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    }
}

TEST(StarRatingView, DrawingFollowsTheStoredMaximumAndSpacing) {
    StarRatingView view;
    view.setMaximumValue(0);
    const QImage none = draw(view);
    // The middle of the canvas, where the third of five stars would be.
    EXPECT_EQ(none.pixelColor(113, 22), QColor(Qt::white)) << "no stars for maximum 0";
    view.setMaximumValue(-3); // no defined drawing; must simply draw nothing
    EXPECT_EQ(draw(view).pixelColor(113, 22), QColor(Qt::white));
    // Three stars, spacing 10, in 200 x 30: cells of (200 - 2 - 20) / 3, stars of 30.
    view.setMaximumValue(3);
    view.setSpacing(10);
    view.setValue(3);
    view.setTintColor(kTint);
    const QImage three = draw(view, QSize(200, 30));
    // The cell is 178 / 3, about 59.3 wide, and the star takes the height of 30. The first star
    // starts at 29.7 + 1 - 15 = 15.7 and is sampled at 30; the next centres follow 69.3 apart, at
    // 100 and 169. The gap sample falls on 64, between the first cell's end at 60.3 and the
    // second's start at 70.3.
    const double cell = (200 - 2 - 20) / 3.0;
    for (int i = 0; i < 3; ++i) {
        const double x = cell / 2 + (cell + 10) * i + 1 - 15;
        EXPECT_EQ(three.pixelColor(int(x + 15), 16), kTint) << "star " << i;
    }
    EXPECT_EQ(three.pixelColor(int(cell + 5), 16), QColor(Qt::white)) << "gap between stars";
}

TEST(StarRatingView, TouchTable) {
    struct Case {
        const char* name;
        double touchInStars;
        bool half, accurate;
        double value;
    };
    // Without half stars a touch counts up to the next whole star: 1.2 gives 2, while exactly 3.0
    // stays 3. A touch past the last star is stored as 6.0, and only reading brings it back to 5.
    const Case cases[] = {
        {"accurate", 1.2, true, true, 1.2},
        {"half stars, not accurate", 1.2, true, false, 2.0},
        {"no half stars", 1.2, false, true, 2},
        {"no half stars, exact star", 3.0, false, true, 3},
        {"beyond the last star", 6.0, true, true, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StarRatingView view;
        view.resize(226, 44);
        view.setAllowsHalfStars(c.half);
        view.setAccurateHalfStars(c.accurate);
        // One star is 226 / 5 = 45.2 wide, so 1.2 stars means x = 54.24. The comparison below
        // allows for the rounding of that multiplication and division.
        EXPECT_TRUE(view.beginTracking(QPointF(c.touchInStars * 226 / 5, 20)));
        EXPECT_NEAR(view.storedValue(), c.value, 1e-9);
        EXPECT_LE(view.value(), 5) << "reading clamps";
    }
}

TEST(StarRatingView, ValueChangedIsSentForChangesInsideTheRange) {
    StarRatingView view;
    view.resize(226, 44);
    struct {
        int n = 0;
        int count() const { return n; }
    } changed;
    QObject::connect(&view, &StarRatingView::valueChanged, [&changed] { ++changed.n; });
    view.setValue(2);
    view.setValue(2);
    EXPECT_EQ(changed.count(), 1) << "only a change is sent";
    // The stored value becomes 7 and the read one 5, yet no signal goes out, because 7 lies
    // outside the range.
    view.setValue(7);
    EXPECT_EQ(changed.count(), 1) << "outside the range: stored, not sent";
    EXPECT_EQ(view.value(), 5);
    EXPECT_EQ(view.storedValue(), 7);

    // Not continuous: one value-changed when tracking ends, none while it goes on.
    view.setContinuous(false);
    // The touch moves from 1.5 over 2.5 to 3.5 stars; the count must stay at 1 until the end adds
    // a single signal.
    view.beginTracking(QPointF(45.2 * 1.5, 10));
    view.continueTracking(QPointF(45.2 * 2.5, 10));
    EXPECT_EQ(changed.count(), 1);
    view.endTracking(QPointF(45.2 * 3.5, 10));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(view.value(), 3.5);

    // A switched-off control takes no touches and is drawn at half opacity.
    view.setEnabled(false);
    EXPECT_EQ(view.opacity(), 0.5);
    // Had this touch been taken, the value would have dropped to about 0.2 stars.
    EXPECT_FALSE(view.beginTracking(QPointF(10, 10)));
    EXPECT_EQ(view.value(), 3.5);
    view.setEnabled(true);
    EXPECT_EQ(view.opacity(), 1);
}

TEST(StarRatingView, RangeAccessibilityAndSizeRules) {
    StarRatingView view;
    EXPECT_EQ(view.sizeHint(), QSize(5 * 44 + 4, 44));
    view.setMinimumValue(-2);
    EXPECT_EQ(view.minimumValue(), 0) << "read as at least 0";
    // Lies above the maximum of 5 that the view starts with, so the two limits cross.
    view.setMinimumValue(6);
    EXPECT_EQ(view.maximumValue(), 6) << "the maximum is read as at least the minimum";
    // Puts the lower limit back, so the steps below run in the range from 0 to 5.
    view.setMinimumValue(0);

    struct Step {
        const char* action;
        bool half;
        double start, stored, read;
    };
    // A step is 0.5 with half stars and 1 without. Steps are not stopped at the ends: from 5.0 the
    // stored value goes to 5.5 and from 0.0 to -0.5, while the read value stays at 5 and 0.
    const Step steps[] = {
        {"increment", true, 4.5, 5.0, 5.0},  {"increment", true, 5.0, 5.5, 5.0},
        {"increment", false, 3.5, 4.5, 4.5}, {"decrement", true, 0.0, -0.5, 0.0},
        {"decrement", false, 2.0, 1.0, 1.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.action) + " from " + std::to_string(s.start));
        view.setAllowsHalfStars(s.half);
        view.setValue(s.start);
        if (std::string(s.action) == "increment")
            view.accessibilityIncrement();
        else
            view.accessibilityDecrement();
        EXPECT_EQ(view.storedValue(), s.stored);
        EXPECT_EQ(view.value(), s.read);
    }
    EXPECT_TRUE(view.accessibilityActivate());
    EXPECT_FALSE(view.accessibleName().isEmpty());

    // Its own recognisers begin only while it takes no touches; others ask the handler.
    QWidget other;
    EXPECT_TRUE(view.gestureRecognizerShouldBegin(&view));
    // From here on the control takes touches itself, so its own recogniser must stand back; a
    // recogniser on another widget is still let through until a handler says no.
    view.setUserInteractionEnabled(true);
    EXPECT_FALSE(view.gestureRecognizerShouldBegin(&view));
    EXPECT_TRUE(view.gestureRecognizerShouldBegin(&other)) << "no handler set";
    view.shouldBeginGestureHandler = [](QWidget*) { return false; };
    EXPECT_FALSE(view.gestureRecognizerShouldBegin(&other));
}

} // namespace
