/*
 * Checks the styled view and button by reading back their layers and by grabbing pixels. Each
 * layout pass builds a new gradient layer from the stored settings, so the tests set values,
 * resize, and then look at the layer. Other setters, such as those for the shadow, take effect
 * without a resize.
 */
#include "ui/CustomView.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

template <class View> void checkGradientFollowsEveryLayout() {
    View view;
    view.show(); // a shown view lays out at every resize
    view.resize(100, 60);
    ASSERT_TRUE(view.gradientLayer()) << "every layout pass builds one";
    EXPECT_EQ(view.gradientLayer()->startColor.alpha(), 0) << "colours never set: clear";
    EXPECT_EQ(view.gradientLayer()->endColor.alpha(), 0);

    view.setCornerRadius(12);
    view.setStartColor(Qt::red);
    view.setEndColor(Qt::blue);
    view.setIsHorizontal(true);
    auto before = view.gradientLayer();
    view.resize(200, 80);
    auto after = view.gradientLayer();
    ASSERT_TRUE(after);
    EXPECT_NE(before, after) << "a new layer on every layout";
    EXPECT_EQ(after->frame, QRectF(0, 0, 200, 80));
    EXPECT_EQ(after->cornerRadius, 12);
    // The points still run from top to bottom although isHorizontal was set to true above.
    EXPECT_EQ(after->startPoint, QPointF(0.5, 0));
    EXPECT_EQ(after->endPoint, QPointF(0.5, 1));

    // Drawn top to bottom behind the content; `isHorizontal` does not turn it.
    for (bool horizontal : {true, false}) {
        view.setIsHorizontal(horizontal);
        // Samples at half the width, away from the corners rounded by 12, and one row in from each
        // edge. The limits of 200 and 50 leave room for the slight blending already present there.
        const QImage image = view.grab().toImage();
        const QColor top = image.pixelColor(image.width() / 2, 1);
        const QColor bottom = image.pixelColor(image.width() / 2, image.height() - 2);
        EXPECT_GT(top.red(), 200) << horizontal;
        EXPECT_LT(top.blue(), 50) << horizontal;
        EXPECT_GT(bottom.blue(), 200) << horizontal;
        EXPECT_LT(bottom.red(), 50) << horizontal;
    }
}

TEST(CustomView, GradientFollowsTheBoundsAfterEveryLayout) {
    checkGradientFollowsEveryLayout<CustomView>();
}

TEST(CustomButton, GradientFollowsTheBoundsAfterEveryLayout) {
    checkGradientFollowsEveryLayout<CustomButton>();
}

TEST(CustomView, InitialValuesAreOnlyStoredAndSettersApplyTheirPart) {
    CustomView view;
    EXPECT_EQ(view.look().backgroundColorCustom, QColor(Qt::white));
    EXPECT_EQ(view.look().layer.backgroundColor.alpha(), 0) << "not pushed until set";
    EXPECT_EQ(view.graphicsEffect(), nullptr) << "no shadow while its opacity is 0";

    // Width 4, height 6, then width 5 must end as (5, 6): setting one part may not reset the
    // other.
    view.setShadowOffsetWidth(4);
    view.setShadowOffsetHeight(6);
    view.setShadowOffsetWidth(5);
    EXPECT_EQ(view.look().layer.shadowOffset, QPointF(5, 6)) << "each keeps the other";
    view.setShadowOpacity(0.5f);
    EXPECT_NE(view.graphicsEffect(), nullptr);

    view.resize(40, 40);
    view.setBackgroundColorCustom(Qt::green);
    view.setBorderWidth(4);
    view.setBorderColor(Qt::black);
    view.setShadowOpacity(0);
    const QImage image = view.grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::green));
    // The border is 4 wide, so x = 1 falls within it while the centre at 20 shows the background.
    EXPECT_EQ(image.pixelColor(1, 20), QColor(Qt::black)) << "the border lies inside";
}

} // namespace
