/*
 * Drives interstitial and app-open advertisements from the tap or launch that asks for them to the
 * action that runs afterwards. The rule under test throughout is that a held-back action runs
 * exactly once, after the advertisement is closed or its request has failed. Tests count runs,
 * compare the count before and after closeAd(), and often spin a little longer to catch a second
 * run. The later tests repeat this with the real home screen, where the action is opening the
 * settings screen.
 */
#include "AdsFixture.h"

#include "app/TabBarVC.h"
#include "documents/DocumentScreens.h"
#include "documents/HomeVC.h"

#include <QPushButton>

namespace {

class FullScreenAdsTest : public AdsFixture {
protected:
    // Taps once; answers whether the action ran at once.
    bool tap(int* runs) {
        // The count is compared straight after the call, with no events processed in between, so
        // an action that was put off gives false even if it runs a moment later.
        const int before = *runs;
        runPacedAction([runs] { ++*runs; });
        return *runs == before + 1;
    }
};

struct PacingCase {
    // Becomes part of the test's name, for which gtest accepts only letters, digits and
    // underscores.
    const char* name;
    qint64 initialGap, gap;
    std::vector<int> dueTaps; // 1-based taps that wait for an interstitial
};

// gtest finds this by its name and prints the case's name in failure messages instead of raw
// bytes.
void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.name;
}

class PacingThroughServer : public FullScreenAdsTest,
                            public ::testing::WithParamInterface<PacingCase> {};

TEST_P(PacingThroughServer, DueTapShowsTheServersInterstitialAndRunsAfterItsClosed) {
    const PacingCase& c = GetParam();
    adsOn(c.initialGap, c.gap);
    InterstitialAdManager::shared().loadInterstitial();
    ASSERT_TRUE(waitUntil([] { return InterstitialAdManager::shared().hasLoadedAd(); }));
    int runs = 0;
    // Nine taps cover three full rounds of the smallest positive gap, 3, so the restart of the
    // counter is tested as well as its first due tap.
    for (int t = 1; t <= 9; ++t) {
        const bool due = std::find(c.dueTaps.begin(), c.dueTaps.end(), t) != c.dueTaps.end();
        EXPECT_EQ(tap(&runs), !due) << "tap " << t;
        // A tap that is not due has already run its action, and no advertisement may appear for
        // it.
        if (!due) {
            EXPECT_EQ(shownAd(), nullptr) << "tap " << t;
            continue;
        }
        ASSERT_TRUE(waitForAd()) << "tap " << t;
        // With gap 3, tap 3 leaves runs at 2 while the advertisement shows and brings it to 3 on
        // closing.
        EXPECT_EQ(runs, t - 1) << "the tapped action waits while the advertisement shows";
        closeAd();
        EXPECT_EQ(runs, t) << "and runs once it is closed";
        EXPECT_TRUE(log.contains(QStringLiteral("Ad did dismiss full screen content.")));
        // The next interstitial is fetched after every dismissal.
        ASSERT_TRUE(waitUntil([&] { return server.requests.value("interstitial") >= 2; }));
        // Leaves time for the fetch begun by this dismissal to go through before the next tap.
        spin(50);
    }
    EXPECT_EQ(runs, 9);
}

// The expected taps fit a counter that goes up by one per tap, is due when it equals the gap, and
// then starts again from 0. From 2 with gap 5, taps 1 to 3 give 3, 4, 5, so tap 3 is due and then
// tap 8. From 5 with gap 3 the count has already passed the gap and never meets it, and a gap of 0
// is never met because the first tap makes 1.
INSTANTIATE_TEST_SUITE_P(Cases, PacingThroughServer,
                         ::testing::Values(PacingCase{"gap3", 0, 3, {3, 6, 9}},
                                           PacingCase{"initial2gap5", 2, 5, {3, 8}},
                                           PacingCase{"startsAboveGap", 5, 3, {}},
                                           PacingCase{"gapZero", 0, 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullScreenAdsTest, FailedRequestsAfterADismissalRunNoActionAgain) {
    // With gap 2 the first tap runs at once and the second one waits, so two runs is the right
    // total for the whole test.
    adsOn(0, 2);
    InterstitialAdManager::shared().loadInterstitial();
    ASSERT_TRUE(waitUntil([] { return InterstitialAdManager::shared().hasLoadedAd(); }));
    int runs = 0;
    tap(&runs);
    EXPECT_FALSE(tap(&runs));
    ASSERT_TRUE(waitForAd());
    // Set before closing, because the dismissal itself starts the next fetch and that fetch is the
    // one meant to fail.
    server.noFill(QStringLiteral("interstitial"));
    closeAd();
    EXPECT_EQ(runs, 2);
    ASSERT_TRUE(waitUntil(
        [&] { return log.contains(QStringLiteral("Failed to load interstitial ad: no fill")); }));
    // Neither that failure nor a later one runs the waiting action a second time.
    InterstitialAdManager::shared().loadInterstitial();
    // Long enough for the second refusal to come back; a leftover action would run then and make
    // the count 3.
    spin(200);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(shownAd(), nullptr);
}

TEST_F(FullScreenAdsTest, DueTapWithoutAServerAnswerStillRunsItsAction) {
    struct Case {
        const char* name;
        bool silent;        // the server takes the request and never answers
        bool noServer;      // no AdServerURL at all
        const char* logged; // the failure line
    };
    // Three ways to get no advertisement: a timeout, a refusal, and a request that cannot even be
    // made. The 0.4 s in the first message is the 400 ms deadline set in the loop.
    const Case cases[] = {
        {"server never answers", true, false,
         "Failed to load interstitial ad: The advertisement server did not answer: No complete "
         "answer within 0.4 s"},
        {"no fill", false, false, "Failed to load interstitial ad: no fill"},
        {"no server set", false, true,
         "Failed to load interstitial ad: No ad available: no advertisement server is set "
         "(AdServerURL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops whatever the case before has left in the manager, so each case starts with nothing
        // loaded.
        InterstitialAdManager::shared().reset();
        server.silent = c.silent;
        if (!c.silent)
            server.noFill(QStringLiteral("interstitial"));
        // Lives for one round of the loop only, so the fixture's component is registered again
        // before the round ends.
        AdServerComponent unset{QUrl()};
        setAdsComponent(c.noServer ? &unset : component.get());
        // Shortens the wait for the silent server to 400 ms. The limits belong to this test's
        // component, so other tests keep the defaults.
        RemoteRead::Limits quick = AdServerComponent::defaultLimits();
        quick.deadlineMs = 400;
        quick.stallMs = 400;
        component->setLimits(quick);
        adsOn(0, 1);
        log.clear();
        int runs = 0;
        // Holds for the case without a server too: even that failure is reported later and not
        // inside the tap.
        EXPECT_FALSE(tap(&runs)) << "due, with nothing loaded yet";
        // The window stays live while the request waits.
        ASSERT_TRUE(waitUntil([&] { return runs == 1; }, 3000));
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged)))
            << log.lines().join('\n').toStdString();
        EXPECT_EQ(shownAd(), nullptr);
        // Gives a second, mistaken run of the action time to show itself.
        spin(100);
        EXPECT_EQ(runs, 1);
        setAdsComponent(component.get());
    }
}

TEST_F(FullScreenAdsTest, AppOpenAdShowsOverTheWindowAndTheCallerGoesOnWhenItsClosed) {
    adsOn(0, 0);
    bool continued = false;
    // The gap plays no part here: the call asks for the advertisement directly, and the callback
    // stands for the rest of the app's launch.
    AppOpenAdManagerGoogle::shared().showAppOpenAd(root, [&] { continued = true; });
    EXPECT_TRUE(log.contains(QStringLiteral("GOOGLE: true")));
    ASSERT_TRUE(waitForAd());
    EXPECT_EQ(shownAd()->kind(), FullScreenAdScreen::Kind::AppOpen);
    // The advertisement must cover the whole host area, leaving no part of the screen below it
    // open to taps.
    EXPECT_EQ(shownAd()->geometry(), window->navigator()->host()->rect());
    adSnapshot(window.get(), QStringLiteral("ad-app-open"));
    EXPECT_FALSE(continued);
    // A tap on the picture opens the advertiser's page; the advertisement stays.
    FullScreenAdScreen* ad = shownAd();
    clickAt(ad, QRectF(ad->rect()).center());
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/pro"))});
    EXPECT_FALSE(continued);
    closeAd();
    // closeAd() returns after a brief spin, so the caller must go on promptly and without a
    // further event from the test.
    EXPECT_TRUE(continued);
    EXPECT_EQ(shownAd(), nullptr);
}

TEST_F(FullScreenAdsTest, UnsafeOrBrokenAnswersFailWithTheirReason) {
    struct Case {
        const char* name;
        QJsonObject answer;
        QByteArray picture; // full.png as served
        const char* error;
    };
    const QByteArray good = AdTestServer::png(QSize(20, 40), Qt::red);
    // In the first two cases one bad address spoils the whole answer, although the other address
    // and the picture are good. The third has no target and still gets as far as reading the
    // picture, so a missing target alone is not what fails it.
    const Case cases[] = {
        {"file address for the picture",
         {{"image", "file:///etc/passwd"}, {"target", "https://example.com"}},
         good,
         "The advertisement server's answer is unusable: \"image\" is not a web address: "
         "file:///etc/passwd"},
        {"program as the target",
         {{"image", "/pictures/full.png"}, {"target", "file:///usr/bin/xterm"}},
         good,
         "The advertisement server's answer is unusable: \"target\" is not a web address: "
         "file:///usr/bin/xterm"},
        {"picture that is not one",
         {{"image", "/pictures/full.png"}},
         "not a picture",
         "The advertisement's a picture could not be read (Unsupported image format)"},
        {"no picture",
         {{"target", "https://example.com"}},
         good,
         "The advertisement server's answer is unusable: the answer has no \"image\""},
    };
    adsOn(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both entries are replaced in every round, so no case depends on what an earlier one left
        // behind.
        server.answers[QStringLiteral("interstitial")] = c.answer;
        server.pictures[QStringLiteral("full.png")] = c.picture;
        // Cleared before loading, so that the first line in the log is this case's own failure,
        // compared in full below.
        log.clear();
        InterstitialAdManager::shared().loadInterstitial();
        ASSERT_TRUE(waitUntil([&] { return !log.lines().isEmpty(); }));
        EXPECT_EQ(log.lines().value(0),
                  QStringLiteral("Failed to load interstitial ad: ") + QString::fromUtf8(c.error));
        EXPECT_FALSE(InterstitialAdManager::shared().hasLoadedAd());
    }
}

} // namespace

namespace {

// A due tap on a slow advertisement server: the window shows it is busy at once, taps
// meanwhile are not taken, and the tapped screen opens once, whether the advertisement
// comes (and is closed) or the request fails.
TEST_F(FullScreenAdsTest, ASlowServerShowsBusyAndTheTappedScreenOpensOnce) {
    registerDocumentScreens();
    for (const bool fills : {true, false}) {
        SCOPED_TRACE(fills ? "advertisement comes" : "request fails");
        InterstitialAdManager::shared().reset();
        // An unused server still holds the standard answer, which undoes the noFill() of another
        // round.
        server.answers[QStringLiteral("interstitial")] =
            AdTestServer().answers.value(QStringLiteral("interstitial"));
        if (!fills)
            server.noFill(QStringLiteral("interstitial"));
        // The delay applies to a refusal as well as to an advertisement, so in both rounds there
        // are 600 ms in which to look at the busy cover.
        server.delayMs = 600;
        adsOn(2, 3); // the first paced tap is due, and nothing is loaded yet
        nav()->setRoot(storyboard->instantiate(QStringLiteral("TabBarVC")));
        spin(20);
        // value(0) gives null on an empty stack and the cast gives null for another type, so a
        // wrong screen ends the test at the assertion instead of crashing it.
        auto* tabs = qobject_cast<TabBarVC*>(nav()->stack().value(0));
        ASSERT_NE(tabs, nullptr);
        auto* home = qobject_cast<HomeVC*>(tabs->viewControllers().value(0));
        ASSERT_NE(home, nullptr);

        home->settingsBtn->click();
        // Read with no events processed since the click, so the cover has to be put up inside the
        // click itself.
        QWidget* busy = InterstitialAdManager::shared().busyIndicator();
        ASSERT_NE(busy, nullptr) << "the tap shows that something is happening";
        EXPECT_TRUE(busy->isVisible());
        // The cover must span the host completely, or a mouse tap could reach a button beside it.
        EXPECT_EQ(busy->geometry(), nav()->host()->rect());
        EXPECT_FALSE(busy->accessibleName().isEmpty());
        adSnapshot(window.get(), QStringLiteral("ad-busy"));
        // Impatient taps meanwhile: by mouse the cover takes them, and a tap that reaches
        // a paced button anyway (keyboard, screen reader) is not taken.
        clickAt(busy, QRectF(busy->rect()).center());
        home->settingsBtn->click();
        home->settingsBtn->click();
        if (fills) {
            ASSERT_TRUE(waitForAd());
            // The cover has to make way for the advertisement, while the settings screen is still
            // held back.
            EXPECT_EQ(InterstitialAdManager::shared().busyIndicator(), nullptr);
            EXPECT_EQ(nav()->stack().size(), 1);
            closeAd();
        }
        // Reached after closeAd() in the first round and after the delayed refusal in the second.
        ASSERT_TRUE(waitUntil([&] { return nav()->stack().size() == 2; }));
        spin(100);
        // Comparing the complete stack shows that the two extra clicks did not open further
        // settings screens during the spin.
        QStringList ids;
        for (Screen* s : nav()->stack())
            ids << s->storyboardIdentifier();
        EXPECT_EQ(ids, (QStringList{QStringLiteral("TabBarVC"), QStringLiteral("SettingVC")}));
        EXPECT_EQ(InterstitialAdManager::shared().busyIndicator(), nullptr);
        // Once it is over, taps are taken again.
        EXPECT_FALSE(InterstitialAdManager::shared().isTapWaiting());
        int runs = 0;
        // Also shows that the ignored clicks were not counted. The due tap starts the count again,
        // so this tap makes 1 of 3 and runs at once; with the two clicks counted it would have
        // been the third and would have waited.
        EXPECT_TRUE(tap(&runs));
        // Leaves the settings screen before the next round builds its own tab bar.
        nav()->popToRoot(false);
        spin(20);
    }
    server.delayMs = 0;
}

TEST_F(FullScreenAdsTest, HomeScreensTappedActionOpensItsScreenOnceTheInterstitialCloses) {
    registerDocumentScreens();
    // Transitions take time here, as in the app: screens replaced meanwhile are gone by
    // the time a transition ends.
    Navigator::setAnimationDuration(60);
    adsOn(2, 3); // the first paced tap is due
    // Loaded beforehand, so the tap leads straight to the advertisement and not to the wait for a
    // server.
    InterstitialAdManager::shared().loadInterstitial();
    ASSERT_TRUE(waitUntil([] { return InterstitialAdManager::shared().hasLoadedAd(); }));
    nav()->setRoot(storyboard->instantiate(QStringLiteral("TabBarVC")));
    spin(20);
    auto* tabs = qobject_cast<TabBarVC*>(nav()->stack().value(0));
    ASSERT_NE(tabs, nullptr);
    auto* home = qobject_cast<HomeVC*>(tabs->viewControllers().value(0));
    ASSERT_NE(home, nullptr);
    home->settingsBtn->click();
    ASSERT_TRUE(waitForAd());
    adSnapshot(window.get(), QStringLiteral("ad-interstitial"));
    EXPECT_EQ(nav()->stack().size(), 1) << "the settings screen waits for the advertisement";
    closeAd();
    // Screens let go with deleteLater go as the app's event loop lets them go.
    ASSERT_TRUE(waitUntil([&] {
        // Sent on each check of the wait, so that an action relying on a screen that has been let
        // go fails here and not only in the running app.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return nav()->stack().size() == 2;
    }));
    EXPECT_EQ(nav()->stack().last()->storyboardIdentifier(), QStringLiteral("SettingVC"));
    // The duration is a setting shared by all navigators, so it goes back to the value the fixture
    // uses.
    Navigator::setAnimationDuration(0);
}

} // namespace
