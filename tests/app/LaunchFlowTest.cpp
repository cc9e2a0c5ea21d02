/*
 * Runs the app from its splash to the first real screen, with a local server answering the remote
 * configuration request and a switchable connectivity object in place of the network. Server
 * answers, preferences and connectivity are set before launch() where a test depends on them,
 * because the splash acts on them on its way. The tests then wait for the next screen and compare
 * the navigation stack, alerts, log and touch counter with what that start should give. The stack
 * is compared as a whole in several places, so a screen passed through and left underneath is
 * noticed too.
 */
#include "ShellFixture.h"

#include "app/GetStartedVC.h"
#include "app/TabBarVC.h"
#include "app/internetVC.h"
#include "platform/Alert.h"

#include <QDir>
#include <QPushButton>

namespace {

class LaunchFlowTest : public ShellFixture {};

TEST_F(LaunchFlowTest, FirstLaunchGoesThroughPrivacyAndLaterLaunchesSkipIt) {
    server.respond(R"({"is_google_ads_enable": false})");
    launch(server.url());
    EXPECT_EQ(stackIds(), QStringList{QStringLiteral("SplashVC")});
    snapshot(scene->window(), QStringLiteral("1-splash"));
    ASSERT_TRUE(waitForTop(QStringLiteral("GetStartedVC")));
    EXPECT_TRUE(log.contains(QStringLiteral("Remote config fetched successfully")));
    snapshot(scene->window(), QStringLiteral("2-privacy"));

    auto* privacy = top<GetStartedVC>();
    privacy->GetStartedBtn->click();
    AlertController* alert = nav()->currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(alert->message(), QStringLiteral("Please accept the privacy policy to continue"));
    EXPECT_EQ(alert->actionTitles(), QStringList{QStringLiteral("OK")});
    snapshot(scene->window(), QStringLiteral("3-privacy-alert"));
    // Refusing must leave no trace: the alert goes away, the screen stays and the flag is not
    // stored, so a later launch would still begin with the privacy screen.
    EXPECT_TRUE(alert->tapAction(QStringLiteral("OK")));
    EXPECT_EQ(nav()->currentAlert(), nullptr);
    EXPECT_FALSE(preferences->contains(QStringLiteral("hasLaunchedBefore")));
    EXPECT_EQ(topId(), QStringLiteral("GetStartedVC"));

    // Each tap toggles the box: on, off, on. Three taps instead of one also show that it can be
    // unticked again.
    privacy->tickBtn->click();
    privacy->tickBtn->click();
    privacy->tickBtn->click(); // ticked after three taps
    privacy->GetStartedBtn->click();
    ASSERT_TRUE(waitForTop(QStringLiteral("TabBarVC")));
    // Written through to the file at once, not only held in memory.
    EXPECT_TRUE(Preferences(prefsPath).boolValue(QStringLiteral("hasLaunchedBefore")));
    snapshot(scene->window(), QStringLiteral("4-tabbar"));

    // The second launch uses the preferences written by the first, which is what takes it past the
    // privacy screen.
    relaunch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("TabBarVC")));
    // The extra parentheses are needed because a comma inside braces would otherwise split the
    // macro's arguments.
    EXPECT_EQ(stackIds(), (QStringList{QStringLiteral("SplashVC"), QStringLiteral("TabBarVC")}));
}

// Having seen the privacy screen is not enough; the launch flag is stored on acceptance, and this
// run ends before that.
TEST_F(LaunchFlowTest, QuittingOnThePrivacyScreenShowsItAgain) {
    launch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("GetStartedVC")));
    relaunch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("GetStartedVC")));
}

TEST_F(LaunchFlowTest, WithoutConnectionTheNoConnectionScreenComesAtOnce) {
    connectivity.connected = false;
    launch(QUrl()); // no configuration address: the fetch fails
    ASSERT_TRUE(waitForTop(QStringLiteral("internetVC")));
    const QStringList lines = log.lines();
    // indexOf gives -1 when the line is missing, which the next check catches. mid() then takes
    // the one line after the error, and gives an empty list if there is none, so a missing line
    // fails the comparison instead of reading past the end.
    const int error = lines.indexOf(QStringLiteral("Error fetching remote config"));
    ASSERT_GE(error, 0);
    EXPECT_EQ(lines.mid(error + 1, 1), QStringList{QStringLiteral("GOOGLE: false")});
    EXPECT_FALSE(RemoteSettings::shared().isGoogleAdsEnabled);
    snapshot(scene->window(), QStringLiteral("5-no-connection"));

    // Try again while still offline: an alert, nothing pushed.
    top<internetVC>()->TryAgainBtn->click();
    AlertController* alert = nav()->currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("No internet"));
    EXPECT_EQ(alert->message(),
              QStringLiteral("Please check your internet connection and try again"));
    alert->tapAction(QStringLiteral("OK"));
    // The two entries are the splash and the no-connection screen from the launch; a retry that
    // pushed anything would make three.
    EXPECT_EQ(stackIds().size(), 2);
}

TEST_F(LaunchFlowTest, SlowConfigurationServerCannotHoldTheSplash) {
    // A valid answer at one byte every 20 ms would take 80 s to arrive.
    server.respondPadded(4000);
    server.trickle(1, 20);
    // The limits are 64 KiB in size, 500 ms for the whole answer and 10 s without data. A byte
    // every 20 ms never reaches the silence limit, so the overall deadline has to end the read,
    // after about 25 bytes. They are set before launch() because the splash starts the fetch.
    configLimits = RemoteRead::Limits{64 * 1024, 500, 10000};
    launch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("GetStartedVC")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error fetching remote config")));
    EXPECT_FALSE(log.contains(QStringLiteral("Remote config fetched successfully")));
    EXPECT_EQ(stackIds(),
              (QStringList{QStringLiteral("SplashVC"), QStringLiteral("GetStartedVC")}));
}

TEST_F(LaunchFlowTest, RetryRunsTheSplashAgainAndReappliesRemoteValues) {
    server.respond(R"({"is_google_ads_enable": "false", "initial_ad_gap": 2, "ad_gap": 5})");
    connectivity.connected = false;
    launch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("internetVC")));
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(totalTouchCount, 2);

    // Any value other than 2 would do: finding 2 again later proves that the second fetch wrote
    // it.
    totalTouchCount = 40;
    connectivity.connected = true;
    top<internetVC>()->TryAgainBtn->click();
    // Checked without waiting, so the retry has to push its new splash during the click itself.
    EXPECT_EQ(topId(), QStringLiteral("SplashVC"));
    ASSERT_TRUE(waitForTop(QStringLiteral("GetStartedVC")));
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(totalTouchCount, 2) << "a successful fetch restarts pacing from initial_ad_gap";
    // Retrying pushes and never pops, so the first splash and the no-connection screen stay below
    // the new pair.
    EXPECT_EQ(stackIds(),
              (QStringList{QStringLiteral("SplashVC"), QStringLiteral("internetVC"),
                           QStringLiteral("SplashVC"), QStringLiteral("GetStartedVC")}));
}

TEST_F(LaunchFlowTest, ConnectivityLossOnTheTabBarPushesTheNoConnectionScreenEachTime) {
    preferences->setBool(QStringLiteral("hasLaunchedBefore"), true);
    launch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("TabBarVC")));

    // set() also reports the change to the app, and the screen must follow before the call
    // returns. Assigning connected directly changes the state silently.
    connectivity.set(false);
    EXPECT_EQ(topId(), QStringLiteral("internetVC"));
    connectivity.set(true);
    EXPECT_EQ(topId(), QStringLiteral("internetVC"))
        << "a regained connection alone removes nothing";
    connectivity.set(false);
    // The first no-connection screen is still there when the second loss arrives, and another goes
    // on top of it rather than being merged with it.
    EXPECT_EQ(stackIds().count(QStringLiteral("internetVC")), 2);
}

TEST_F(LaunchFlowTest, NotificationsFromOtherObjectsAreIgnored) {
    preferences->setBool(QStringLiteral("hasLaunchedBefore"), true);
    launch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("TabBarVC")));
    // The state says offline, but nothing is announced. A handler that looked at the state without
    // checking who sent the notification would push the no-connection screen on the call below.
    connectivity.connected = false;
    QObject stranger;
    top<TabBarVC>()->reachabilityChanged(&stranger);
    EXPECT_EQ(topId(), QStringLiteral("TabBarVC"));
}

TEST_F(LaunchFlowTest, WatchThatCannotStartIsLoggedAndTheTabBarStillWorks) {
    preferences->setBool(QStringLiteral("hasLaunchedBefore"), true);
    // Has to be set before launch(), because the tab bar has already tried to start the watch by
    // the time the test sees it on top.
    connectivity.canStart = false;
    launch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("TabBarVC")));
    EXPECT_TRUE(log.contains(QStringLiteral("Could not start reachability notifier")));
    top<TabBarVC>()->settingsButton->click();
    EXPECT_EQ(top<TabBarVC>()->selectedIndex(), 1);
}

TEST_F(LaunchFlowTest, ReturningFromTheScannerRebuildsBothTabs) {
    preferences->setBool(QStringLiteral("hasLaunchedBefore"), true);
    launch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("TabBarVC")));
    auto* tabs = top<TabBarVC>();
    ASSERT_EQ(tabs->viewControllers().size(), 2);
    EXPECT_EQ(tabs->viewControllers()[0]->storyboardIdentifier(), QStringLiteral("HomeVC"));
    EXPECT_EQ(tabs->viewControllers()[1]->storyboardIdentifier(), QStringLiteral("photoReSize"));
    // A QPointer turns null when its object is destroyed, so the test can tell a tab that was
    // deleted from one that was only taken out of the list.
    QPointer<Screen> oldHome = tabs->viewControllers()[0];

    tabs->scanButton->click();
    EXPECT_EQ(topId(), QStringLiteral("QRScanner"));
    nav()->visibleScreen()->findChild<QPushButton*>(QStringLiteral("BackBtn"))->click();
    ASSERT_TRUE(waitForTop(QStringLiteral("TabBarVC")));
    ASSERT_EQ(tabs->viewControllers().size(), 2);
    EXPECT_NE(tabs->viewControllers()[0], oldHome.data());
    // An object discarded with deleteLater() lives until its DeferredDelete event is delivered.
    // Delivering those events here makes the null check below independent of when the event loop
    // would get to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldHome.isNull());
    EXPECT_EQ(tabs->viewControllers()[0]->storyboardIdentifier(), QStringLiteral("HomeVC"));
}

TEST_F(LaunchFlowTest, TabButtonsSwitchTabsAndTheBarHasItsNotch) {
    preferences->setBool(QStringLiteral("hasLaunchedBefore"), true);
    launch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("TabBarVC")));
    auto* tabs = top<TabBarVC>();
    tabs->settingsButton->click();
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_TRUE(tabs->viewControllers()[1]->isVisible());
    EXPECT_FALSE(tabs->viewControllers()[0]->isVisible());
    tabs->homeButton->click();
    EXPECT_EQ(tabs->selectedIndex(), 0);

    // On a bar 310 wide the middle is x = 155. The point 10 below the top edge there falls in the
    // notch, while 40 below is under it and so inside. At x = 60 the same height of 10 is inside,
    // which shows that the cut is local to the middle.
    const QPainterPath outline = TabBarVC::barOutline(310, 65);
    EXPECT_FALSE(outline.contains(QPointF(155, 10))) << "the notch under the scan button";
    EXPECT_TRUE(outline.contains(QPointF(155, 40)));
    EXPECT_TRUE(outline.contains(QPointF(60, 10)));
    EXPECT_FALSE(outline.contains(QPointF(2, 2))) << "rounded corner";
}

} // namespace
