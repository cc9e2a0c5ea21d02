/*
 * Checks when a paced action runs at once and when it waits for an interstitial, and what the
 * banner, native and app-open hooks do when advertising is off, fails or is still loading. FakeAds
 * takes the place of the advertising component: a test chooses whether requests are filled or held
 * back, and plays the user by calling the stored dismiss callbacks. The touch counter, the remote
 * settings and the ad managers are shared by the whole program, so each scenario sets the values
 * it relies on before it acts. Answers arrive through the event loop, which is why spin() stands
 * between a request and its checks.
 */
#include "FakeAds.h"
#include "ShellFixture.h"

#include "platform/Dispatch.h"
#include "platform/HeightConstraint.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

class PacingTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setAdsComponent(&ads);
    }
    // The component is a pointer to a member of this fixture, so it is withdrawn before the
    // fixture dies; otherwise the shared pointer would outlast the object.
    void TearDown() override {
        setAdsComponent(nullptr);
        ShellFixture::TearDown();
    }
    // Sets the gaps first and requests an interstitial after that, then gives the answer time to
    // arrive. On return an interstitial is ready if ads.fill is true, and none if it is false.
    void adsOn(qint64 initialGap, qint64 gap) {
        RemoteSettings::shared().isGoogleAdsEnabled = true;
        RemoteSettings::shared().adGap = gap;
        totalTouchCount = initialGap;
        InterstitialAdManager::shared().loadInterstitial();
        spin(20);
    }
    // Taps once; answers whether the action ran at once.
    bool tap(int* runs) {
        const int before = *runs;
        // The action may run long after tap() has returned, when an ad is dismissed. It therefore
        // holds the caller's pointer, and that counter has to outlive the wait.
        runPacedAction([runs] { ++*runs; });
        return *runs == before + 1;
    }
    FakeAds ads;
};

// The largest counter value, used to try the arithmetic where one more step would overflow.
constexpr qint64 kTop = std::numeric_limits<qint64>::max();

struct PacingCase {
    const char* name;
    qint64 initialGap, gap;
    std::vector<int> dueTaps; // 1-based taps that wait for an interstitial
};

// GoogleTest finds this by its name and prints the case's name in failures instead of the raw
// bytes of the struct.
void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.name;
}

class PacingTable : public PacingTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(PacingTable, InterstitialIsDueOnlyWhenTheCounterEqualsTheGap) {
    const PacingCase& c = GetParam();
    adsOn(c.initialGap, c.gap);
    int runs = 0;
    for (int t = 1; t <= 12; ++t) {
        const bool due = std::find(c.dueTaps.begin(), c.dueTaps.end(), t) != c.dueTaps.end();
        const bool ranAtOnce = tap(&runs);
        EXPECT_EQ(ranAtOnce, !due) << "tap " << t;
        if (due) {
            ASSERT_TRUE(ads.dismiss) << "interstitial presented at tap " << t;
            // The callback is taken out before it is called, so the check at the next due tap can
            // only be met by a new presentation and not by this one left over.
            auto dismiss = std::exchange(ads.dismiss, nullptr);
            dismiss();
            EXPECT_EQ(runs, t) << "the waiting action runs once the ad is dismissed";
            spin(20); // the next interstitial loads
        }
    }
    EXPECT_EQ(runs, 12);
    EXPECT_EQ(ads.presented, int(c.dueTaps.size()));
}

// The counter goes up before it is compared, and returns to zero after a due tap. Starting at 2
// with a gap of 5, it reads 3, 4, 5, so tap 3 is due; five more taps make it tap 8, and the next
// would be 13. The comparison is for equality: starting at 5 with a gap of 3 it has already passed
// and is never due, and a gap of 0 is never met because the first tap gives 1. From one below the
// top, the first tap lands exactly on the gap.
INSTANTIATE_TEST_SUITE_P(Cases, PacingTable,
                         ::testing::Values(PacingCase{"gap3", 0, 3, {3, 6, 9, 12}},
                                           PacingCase{"initial2gap5", 2, 5, {3, 8}},
                                           PacingCase{"startsAboveGap", 5, 3, {}},
                                           PacingCase{"gapZero", 0, 0, {}},
                                           PacingCase{"counterAtTheTop", kTop, 3, {}},
                                           PacingCase{"gapAtTheTop", kTop - 1, kTop, {1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacingTest, AdvertisingOffRunsAtOnceWithoutCountingOrLogging) {
    int runs = 0;
    // One below the gap, so with advertising on this very tap would be due.
    totalTouchCount = 4;
    RemoteSettings::shared().adGap = 5;
    EXPECT_TRUE(tap(&runs));
    EXPECT_EQ(totalTouchCount, 4);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(ads.requests, 0);
}

TEST_F(PacingTest, CountIsLoggedOnEveryPacedTap) {
    adsOn(0, 10);
    // Drops whatever loading the interstitial logged, so that only the two taps remain.
    log.clear();
    int runs = 0;
    tap(&runs);
    tap(&runs);
    // The text ends in a space and the count follows as a second item.
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("totalTouchCount:  1"),
                                        QStringLiteral("totalTouchCount:  2")}));
}

TEST_F(PacingTest, ActionsRunAtMostOnce) {
    // With no fill, the load in adsOn fails and the due second tap finds nothing to show. Its
    // action must then wait for a new request and run when that fails too, rather than be lost.
    ads.fill = false;
    adsOn(0, 2);
    int runs = 0;
    EXPECT_TRUE(tap(&runs));
    EXPECT_FALSE(tap(&runs)) << "due, and no interstitial loaded";
    spin(30); // the request made for the due tap fails: the action runs then
    EXPECT_EQ(runs, 2);
    // A later failed request (with nothing pending) runs nothing again.
    InterstitialAdManager::shared().loadInterstitial();
    InterstitialAdManager::shared().showInterstitial();
    spin(30);
    EXPECT_EQ(runs, 2);
}

TEST_F(PacingTest, DueTapWithoutLoadedAdShowsTheOneItRequests) {
    ads.fill = false;
    adsOn(0, 1);
    // Switched on only after the load in adsOn has failed, so the tap starts with nothing loaded
    // but its own request succeeds.
    ads.fill = true;
    int runs = 0;
    EXPECT_FALSE(tap(&runs));
    spin(30);
    ASSERT_TRUE(ads.dismiss) << "the advertisement fetched for the tap is shown";
    std::exchange(ads.dismiss, nullptr)();
    EXPECT_EQ(runs, 1);
}

TEST_F(PacingTest, HooksCollapseWhileAdvertisingIsOff) {
    QWidget host;
    auto* banner = new QWidget(&host);
    auto* native = new QWidget(&host);
    banner->show();
    // Both heights start above zero, so reading 0 later can only come from the collapse.
    HeightConstraint bannerHeight(banner, 50), nativeHeight(native, 178);
    BannerAdManager::shared().loadBanner(&host, banner, bannerHeight,
                                         bannerHostCompletion(banner, bannerHeight));
    EXPECT_TRUE(banner->isHidden());
    EXPECT_EQ(bannerHeight.constant(), 0);
    showNativeAd(native, nativeHeight, true);
    EXPECT_EQ(nativeHeight.constant(), 0);

    bool continued = false;
    AppOpenAdManagerGoogle::shared().showAppOpenAd(&host, [&] { continued = true; });
    EXPECT_TRUE(continued);
    // The whole log is compared: the three hooks together leave this single line.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("GOOGLE: false")});
    EXPECT_EQ(ads.requests, 0);
}

TEST_F(PacingTest, EveryForegroundEntryGivesTheAppOpenAdItsChanceOnceAdvertisingIsOn) {
    server.respond(R"({"is_google_ads_enable": true, "ad_open_ads": "unit/open"})");
    launch(server.url());
    EXPECT_EQ(ads.appOpenRequests, 0) << "the first entry comes before the fetch: ads still off";
    ASSERT_TRUE(waitForTop(QStringLiteral("GetStartedVC")));
    EXPECT_EQ(ads.appOpenRequests, 1) << "the splash's own app-open gate";
    // Each entry is given time to fail before the next one, so both count as attempts of their
    // own: one from the splash and two from here make three.
    scene->sceneWillEnterForeground();
    spin(30);
    scene->sceneWillEnterForeground();
    spin(30);
    EXPECT_EQ(ads.appOpenRequests, 3);
    EXPECT_TRUE(log.contains(QStringLiteral("App open ad failed to load with error: no fill.")));
}

// Minimised and restored while the launch's app-open advertisement loads or shows: the
// splash still goes on once it is closed, and every caller's completion runs once.
TEST_F(PacingTest, RestoringTheWindowDuringTheLaunchAdvertisementStillLeavesTheSplash) {
    server.respond(R"({"is_google_ads_enable": true, "ad_open_ads": "unit/open"})");
    // The window is restored at two different moments: before the advertisement has been answered,
    // and while it is already on screen.
    for (const bool showing : {false, true}) {
        SCOPED_TRACE(showing ? "showing" : "loading");
        // Holds the answer back until answerAppOpen() is called, so the test decides how long the
        // loading phase lasts.
        ads.holdAppOpen = true;
        ads.appOpenRequests = ads.appOpenPresented = 0;
        relaunch(server.url());
        ASSERT_TRUE(waitUntil([&] { return bool(ads.pendingAppOpen); }))
            << "the splash's advertisement is loading";
        if (showing) {
            ads.answerAppOpen();
            ASSERT_TRUE(ads.appOpenDismiss);
        }
        scene->sceneWillEnterForeground();
        int otherCaller = 0;
        // A third caller beside the splash and the foreground entry. All of them must share the
        // attempt under way, hence one request and one presentation, and this completion has to
        // wait for the dismissal.
        AppOpenAdManagerGoogle::shared().showAppOpenAd(nullptr, [&] { ++otherCaller; });
        if (!showing)
            ads.answerAppOpen();
        spin(20);
        EXPECT_EQ(ads.appOpenRequests, 1);
        EXPECT_EQ(ads.appOpenPresented, 1) << "no second advertisement over the first";
        EXPECT_EQ(topId(), QStringLiteral("SplashVC"));
        EXPECT_EQ(otherCaller, 0);
        ASSERT_TRUE(ads.appOpenDismiss);
        std::exchange(ads.appOpenDismiss, nullptr)();
        EXPECT_EQ(otherCaller, 1);
        EXPECT_TRUE(waitForTop(QStringLiteral("GetStartedVC")));
        // The next return to the foreground is an attempt of its own.
        ads.holdAppOpen = false;
        scene->sceneWillEnterForeground();
        spin(30);
        // The second request shows that the finished attempt no longer blocks new ones, and the
        // unchanged otherCaller that its list of waiting completions was emptied.
        EXPECT_EQ(ads.appOpenRequests, 2);
        EXPECT_EQ(otherCaller, 1);
        EXPECT_FALSE(AppOpenAdManagerGoogle::shared().isAttemptUnderWay());
    }
}

TEST_F(PacingTest, FailedBannerCollapsesItsArea) {
    RemoteSettings::shared().isGoogleAdsEnabled = true;
    QWidget host;
    auto* banner = new QWidget(&host);
    HeightConstraint bannerHeight(banner, 50);
    BannerAdManager::shared().loadBanner(&host, banner, bannerHeight,
                                         bannerHostCompletion(banner, bannerHeight));
    // Unlike the case with advertising off, a request is really made here, and the area collapses
    // only once its failure has arrived.
    spin(30);
    EXPECT_TRUE(banner->isHidden());
    EXPECT_EQ(bannerHeight.constant(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("bannerView:didFailToReceiveAdWithError: no fill")));
}

} // namespace
