/*
 * Checks the banner strip on a bare container, without one of the app's own screens.
 * loadBannerInto() is given the container and its height constraint, and the tests watch the log
 * for the outcome before they look at sizes, colours and visibility. A served banner must set the
 * strip's height to its own, while a refused or switched-off one must hide the strip and bring its
 * height to 0.
 */
#include "AdsFixture.h"

#include "platform/HeightConstraint.h"

namespace {

class BannerAdsTest : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        // As a child of the root screen the container goes when the window does. It starts visible
        // and 50 high, so both growing to 53 and collapsing to 0 show up as changes.
        container = new QWidget(root);
        container->setGeometry(20, 600, 350, 50);
        container->show();
        height = HeightConstraint(container, 50);
    }
    QWidget* container = nullptr;
    HeightConstraint height;
};

TEST_F(BannerAdsTest, ServedBannerFillsTheStripAndReportsItsCallbacks) {
    RemoteSettings::shared().isGoogleAdsEnabled = true;
    loadBannerInto(root, container, height);
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("bannerViewDidReceiveAd")); }));
    BannerView* banner = BannerAdManager::shared().bannerView;
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->parentWidget(), container);
    // An anchored adaptive strip for the container's width.
    EXPECT_EQ(banner->size(), QSize(350, 53));
    EXPECT_EQ(height.constant(), 53);
    EXPECT_TRUE(container->isVisible());
    // The colour is the one the server painted banner.png with, which proves that the picture came
    // from there; a point just inside the corner is enough because it is a single colour.
    EXPECT_EQ(banner->picture().pixelColor(3, 3), QColor(0x9B, 0x4D, 0xE6));
    ASSERT_TRUE(
        waitUntil([&] { return log.contains(QStringLiteral("bannerViewDidRecordImpression")); }));
    clickAt(banner, QRectF(banner->rect()).center());
    // Comparing the whole list also catches a click that opens the page twice.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/banner"))});
    EXPECT_TRUE(log.contains(QStringLiteral("bannerViewWillPresentScreen")));
    spin(1200);
    adSnapshot(window.get(), QStringLiteral("ad-banner"));
}

TEST_F(BannerAdsTest, BannerThatCannotBeServedCollapsesTheStrip) {
    struct Case {
        const char* name;
        bool adsOn;
        bool noFill;
        int requests;
        const char* logged;
    };
    // The order matters: request counts add up over the loop and noFill() is not undone.
    // Advertising off must leave the count at 0, and the refused request then makes it 1.
    const Case cases[] = {
        {"advertising off", false, false, 0, nullptr},
        {"no fill", true, true, 1, "bannerView:didFailToReceiveAdWithError: no fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteSettings::shared().isGoogleAdsEnabled = c.adsOn;
        if (c.noFill)
            server.noFill(QStringLiteral("banner"));
        // The case before has hidden the container and set its height to 0, so both are put back;
        // otherwise the wait below could succeed before anything happened.
        container->show();
        height.setConstant(50);
        log.clear();
        loadBannerInto(root, container, height);
        const QString logged = c.logged ? QString::fromUtf8(c.logged) : QString();
        // With nothing to be logged the wait depends on the collapse alone; otherwise the failure
        // line must have arrived as well.
        ASSERT_TRUE(waitUntil([&] {
            return container->isHidden() && height.constant() == 0 &&
                   (logged.isEmpty() || log.contains(logged));
        }));
        EXPECT_EQ(server.requests.value("banner"), c.requests);
        if (c.logged)
            EXPECT_TRUE(log.contains(logged));
        else
            EXPECT_TRUE(log.lines().isEmpty());
    }
}

} // namespace
