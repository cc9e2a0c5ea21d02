/*
 * Opens the home screen inside a real tab bar and phone window and checks where its buttons lead,
 * how interstitials delay taps, when the banner area shows and which alerts appear. Fakes stand in
 * for advertising, connectivity and the camera, so a test decides what is served and ends an
 * interstitial by calling the callback kept in the fake. Remote settings, the ad manager and the
 * tap counter are shared by the whole process and are reset before each test. The tab bar can
 * replace its home screen, so tests look the screen up again after coming back to it.
 */
#include "app/FakeAds.h"
#include "app/ShellFixture.h"

#include "app/TabBarVC.h"
#include "documents/HomeVC.h"
#include "documents/NotificationCenter.h"
#include "documents/ToolTile.h"
#include "idphoto/IdPhotoScreens.h"
#include "platform/Alert.h"
#include "platform/Storyboard.h"
#include "scanning/ScanningScreens.h"
#include "signatures/SignatureScreens.h"
#include "support/AccessibilityWalk.h"
#include "support/BlankCamera.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <utility>

namespace {

// The home screen as a later launch shows it: the first tab of the tab bar,
// at the root of a phone window, with fakes for ads and connectivity.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Navigator::setAnimationDuration(0);
        RemoteSettings::reset();
        // A count left by an earlier test would shift the tap on which an interstitial comes due.
        totalTouchCount = 0;
        InterstitialAdManager::shared().reset();
        setAdsComponent(&ads);
        registerShellScreens();
        registerDocumentScreens();
        registerSignatureScreens();
        registerIdPhotoScreens();
        registerScanningScreens();
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.json")));
        services.preferences = preferences.get();
        // The lambda uses the fixture's own fake, so it must not be called once the fixture is
        // gone.
        services.makeConnectivityMonitor = [this] { return connectivity.make(); };
        services.makeCameraSource = &BlankCamera::make;
    }
    void TearDown() override {
        // The screens go first, while the ad component is still registered. The registration is
        // then cleared because the fake dies with the fixture.
        window.reset();
        setAdsComponent(nullptr);
        InterstitialAdManager::shared().reset();
    }

    HomeVC* openHome() {
        // The old window was built on the old storyboard, so it has to go before the storyboard is
        // replaced. This lets a test open the home screen several times.
        window.reset();
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->show();
        nav()->setRoot(storyboard->instantiate(QStringLiteral("TabBarVC")));
        spin(10);
        return home();
    }
    Navigator* nav() const { return window->navigator(); }
    // Searches from the root of the stack on each call, since a pointer kept from before a push
    // and pop may belong to a deleted screen. Gives null if the root is no tab bar or its first
    // tab is no home screen.
    HomeVC* home() const {
        auto* tabs = qobject_cast<TabBarVC*>(nav()->stack().value(0));
        return tabs ? qobject_cast<HomeVC*>(tabs->viewControllers().value(0)) : nullptr;
    }
    QStringList stackIds() const {
        QStringList ids;
        for (Screen* s : nav()->stack())
            ids << s->storyboardIdentifier();
        return ids;
    }
    // With an empty stack the index is -1, for which value() gives an empty string instead of
    // failing.
    QString topId() const { return stackIds().value(stackIds().size() - 1); }
    // The gap sets which tap has to wait: with 2 the first tap acts at once and the second waits,
    // with 1 the first already waits. The interstitial is loaded here so that one is ready when it
    // comes due.
    void adsOn(qint64 gap) {
        RemoteSettings::shared().isGoogleAdsEnabled = true;
        RemoteSettings::shared().adGap = gap;
        InterstitialAdManager::shared().loadInterstitial();
        spin(20);
    }

    // Members are destroyed from the last to the first, so the window goes before the storyboard,
    // the storyboard before the services, and the preferences before the directory that holds
    // their file. Keep this order.
    QTemporaryDir dir;
    FakeAds ads;
    FakeConnectivity connectivity;
    std::unique_ptr<Preferences> preferences;
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
};

struct Route {
    const char* name;
    // A function and not a button, because the parameters are built before any home screen exists.
    QPushButton* (*button)(HomeVC*);
    const char* opens;
    // The console lines the click must produce, in order; an empty list means that it must log
    // nothing.
    QStringList lines;
};

// GoogleTest finds this by its name and prints the route's name in failures instead of the raw
// bytes of the struct.
void PrintTo(const Route& r, std::ostream* os) {
    *os << r.name;
}

class HomeRoutes : public HomeTest, public ::testing::WithParamInterface<Route> {};

TEST_P(HomeRoutes, ButtonOpensItsScreenWithItsConsoleLineAndBackReturns) {
    const Route& r = GetParam();
    HomeVC* home = openHome();
    ASSERT_NE(home, nullptr);
    // Capturing starts after the screen has opened, so lines logged while opening do not count.
    LogCapture log;
    r.button(home)->click();
    // Comparing the whole stack also catches a screen that is pushed twice.
    EXPECT_EQ(stackIds(), (QStringList{QStringLiteral("TabBarVC"), QLatin1String(r.opens)}));
    EXPECT_EQ(log.lines(), r.lines);
    EXPECT_EQ(nav()->currentAlert(), nullptr);
    snapshot(window.get(), QStringLiteral("home-opens-") + QLatin1String(r.name));

    auto* back = nav()->visibleScreen()->findChild<QPushButton*>(QStringLiteral("BackBtn"));
    ASSERT_NE(back, nullptr);
    back->click();
    nav()->finishTransition();
    EXPECT_EQ(topId(), QStringLiteral("TabBarVC"));
}

// The tool tiles share one action by tag (0 scanner, 1 barcode, 2 signature;
// the capture tags 3, 4 and 5 have flows of their own); the feature tiles share another (1 Create
// QR, 2 Edit PDF).
#define HOME_BUTTON(member) [](HomeVC* home) -> QPushButton* { return home->member; }
// The name of each route becomes the end of its test name, so it must be unique and hold only
// letters, digits and underscores. Two routes open CategoryVC and differ in their console line.
INSTANTIATE_TEST_SUITE_P(
    Buttons, HomeRoutes,
    ::testing::Values(
        Route{"tool0_scanQR", HOME_BUTTON(scanQRBtn), "QRScanner", {"button QR code"}},
        Route{"tool1_scanBarcode",
              HOME_BUTTON(scanBarcodeBtn),
              "BarCodeScanner",
              {"button Bar code"}},
        Route{"tool2_drawSignature", HOME_BUTTON(drawSignatureBtn), "SignatureVC", {}},
        Route{
            "feature1_createQR", HOME_BUTTON(createQRBtn), "CategoryVC", {"button Create QR code"}},
        Route{"feature2_editPdf", HOME_BUTTON(editPdfBtn), "PDFEditVC", {"button PDF Edit"}},
        Route{"settings", HOME_BUTTON(settingsBtn), "SettingVC", {}},
        Route{"documents", HOME_BUTTON(documentsBtn), "MyDocument", {}},
        Route{"signatures", HOME_BUTTON(signaturesBtn), "MySignatureVC", {}},
        Route{"templates", HOME_BUTTON(templatesBtn), "CategoryVC", {}}),
    [](const auto& info) { return std::string(info.param.name); });
#undef HOME_BUTTON

TEST_F(HomeTest, CameraScanTagsAnswerThatThisDeviceCannotScanDocuments) {
    const std::pair<int, QString> cases[] = {{3, QStringLiteral("scan")},
                                             {5, QStringLiteral("ID")}};
    HomeVC* home = openHome();
    for (const auto& [tag, scanType] : cases) {
        // The marker shows that this click set the type, and not the round before.
        home->currentScanType = QStringLiteral("unset");
        (tag == 3 ? home->scanDocumentBtn : home->scanIDBtn)->click();
        EXPECT_EQ(home->currentScanType, scanType) << "tag " << tag;
        AlertController* alert = nav()->currentAlert();
        ASSERT_NE(alert, nullptr) << "tag " << tag;
        snapshot(window.get(), QStringLiteral("home-camera-alert-%1").arg(tag));
        EXPECT_EQ(alert->title(), QStringLiteral("Error"));
        EXPECT_EQ(alert->message(),
                  QStringLiteral("This device doesn't support document scanning"));
        EXPECT_EQ(alert->actionTitles(), QStringList{QStringLiteral("OK")});
        EXPECT_TRUE(alert->tapAction(QStringLiteral("OK")));
        EXPECT_EQ(nav()->currentAlert(), nullptr);
        // Once the alert is closed, the tab bar must be alone on the stack: no scanner was pushed
        // behind it.
        EXPECT_EQ(stackIds(), QStringList{QStringLiteral("TabBarVC")});
    }
}

TEST_F(HomeTest, TagsOutsideTheTablesDoNothingNotEvenCountATap) {
    HomeVC* home = openHome();
    // The gap lies far above the six calls below. A tap counted by mistake would therefore stay
    // visible in the counter, which goes back to 0 when an interstitial comes due.
    adsOn(100);
    LogCapture log;
    for (int tag : {-1, 6, 99})
        home->toolButtonTapped(tag);
    for (int tag : {0, 3, -1})
        home->featureButtonTapped(tag);
    spin(20);
    EXPECT_EQ(stackIds(), QStringList{QStringLiteral("TabBarVC")});
    EXPECT_EQ(nav()->currentAlert(), nullptr);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u" | ").toStdString();
    EXPECT_EQ(totalTouchCount, 0);
}

TEST_F(HomeTest, DueInterstitialRunsTheButtonsActionAfterIt) {
    HomeVC* home = openHome();
    adsOn(2);
    LogCapture log;
    home->scanQRBtn->click(); // tap 1: at once
    EXPECT_EQ(topId(), QStringLiteral("QRScanner"));
    nav()->pop(false);
    nav()->finishTransition();
    // Coming back makes the tab bar build a new home screen. The new pointer is fetched before the
    // deferred deletion below destroys the old screen.
    home = this->home();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    home->scanBarcodeBtn->click(); // tap 2: waits for the interstitial
    EXPECT_EQ(topId(), QStringLiteral("TabBarVC"));
    EXPECT_FALSE(log.contains(QStringLiteral("button Bar code")));
    ASSERT_EQ(ads.presented, 1);
    // The callback is taken out of the fake before it runs, so it cannot run twice and one stored
    // during the call is kept.
    std::exchange(ads.dismiss, nullptr)();
    EXPECT_EQ(topId(), QStringLiteral("BarCodeScanner"));
    EXPECT_EQ(log.lines().count(QStringLiteral("button Bar code")), 1);
    // Tap 1 raised the counter and tap 2 reached the gap of 2, which starts the count again.
    EXPECT_EQ(totalTouchCount, 0);
}

TEST_F(HomeTest, TemplatesButtonIsNotPaced) {
    HomeVC* home = openHome();
    adsOn(1); // every paced tap would wait for an interstitial
    home->templatesBtn->click();
    EXPECT_EQ(topId(), QStringLiteral("CategoryVC"));
    // The counter shows that the tap went past the pacing altogether, and not just that no
    // interstitial was presented.
    EXPECT_EQ(totalTouchCount, 0);
    EXPECT_EQ(ads.presented, 0);
}

TEST_F(HomeTest, ActionWaitingForAnInterstitialIsDroppedWhenTheHomeScreenIsGone) {
    HomeVC* home = openHome();
    adsOn(1);
    home->signaturesBtn->click();
    ASSERT_TRUE(ads.dismiss);
    window.reset(); // the window and every screen go away while the ad shows
    // The fake outlives the window, so its callback still fires. The waiting action must notice
    // that its home screen no longer exists.
    std::exchange(ads.dismiss, nullptr)();
    SUCCEED() << "no crash, nothing pushed";
}

// The tab bar, its scan button and a banner float over the home and ID-photo tabs: scrolled
// to its end, each tab shows every control clear of them, with a banner or without.
TEST_F(HomeTest, TabsScrollClearOfTheFloatingTabBarAndBanner) {
    struct Case {
        const char* what;
        int tab;
        int bannerHeight;
    };
    const Case cases[] = {{"home", 0, 0},
                          {"home with a banner", 0, 50},
                          {"ID photo", 1, 0},
                          {"ID photo with a banner", 1, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings and banner height are in place before openHome, so the new screens find them
        // from the start.
        RemoteSettings::reset();
        RemoteSettings::shared().isGoogleAdsEnabled = true;
        ads.bannerHeight = c.bannerHeight;
        openHome();
        auto* tabs = qobject_cast<TabBarVC*>(nav()->stack().value(0));
        ASSERT_TRUE(tabs);
        tabs->setSelectedIndex(c.tab);
        spin(30);
        QWidget* screen = tabs->viewControllers().value(c.tab);
        ASSERT_TRUE(screen);
        auto* banner = screen->findChild<QWidget*>(QStringLiteral("vwBannerAds"));
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->isVisible(), c.bannerHeight > 0);

        // In the middle of a scroll a control may well lie under the tab bar; only at the end must
        // each one be clear.
        Accessibility::scrollToEnd(screen);
        spin(10);
        QStringList covered;
        // Other kinds of layout fault are left out, as this test is about covering alone.
        for (const QString& fault : Accessibility::layoutFaults(tabs, true))
            if (fault.contains(QLatin1String(" covered by ")))
                covered << fault;
        EXPECT_EQ(covered.join(u'\n').toStdString(), "");
        snapshot(window.get(), QStringLiteral("tab%1-banner%2-end").arg(c.tab).arg(c.bannerHeight));
    }
}

TEST_F(HomeTest, BannerAreaShowsOnlyWhenABannerLoaded) {
    struct Case {
        const char* what;
        bool adsEnabled;
        int bannerHeight;
        bool shown;
        double height;
    };
    // Advertising being on is not enough: a served height of 0 keeps the area hidden with its
    // constraint at 0, while 60 shows it and sets the constraint to 60.
    const Case cases[] = {{"advertising off", false, 0, false, 0},
                          {"no banner served", true, 0, false, 0},
                          {"banner served", true, 60, true, 60}};
    for (const Case& c : cases) {
        RemoteSettings::reset();
        RemoteSettings::shared().isGoogleAdsEnabled = c.adsEnabled;
        ads.bannerHeight = c.bannerHeight;
        HomeVC* home = openHome();
        spin(30);
        ASSERT_TRUE(home->vwBannerAds) << c.what;
        EXPECT_EQ(home->vwBannerAds->isVisible(), c.shown) << c.what;
        EXPECT_EQ(home->vwBannerAdsHeight.constant(), c.height) << c.what;
        if (c.shown) {
            auto* banner = home->vwBannerAds->findChild<QWidget*>(QStringLiteral("fakeBanner"));
            ASSERT_NE(banner, nullptr);
            // The banner sits clear of the floating tab bar and its scan button.
            const QRect area(home->vwBannerAds->mapTo(home, QPoint()), home->vwBannerAds->size());
            auto* tabs = qobject_cast<TabBarVC*>(nav()->stack().value(0));
            EXPECT_LE(area.bottom(), tabs->scanButton->geometry().top()) << c.what;
            snapshot(window.get(), QStringLiteral("home-banner"));
            auto* scroll = home->findChild<QScrollArea*>();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            snapshot(window.get(), QStringLiteral("home-banner-scrolled"));
        }
    }
}

TEST_F(HomeTest, SavedPdfNotificationShowsTheSuccessAlertOncePerLiveHomeScreen) {
    HomeVC* home = openHome();
    // Turns null when the screen is deleted, which proves below that the old home screen is really
    // gone.
    QPointer<HomeVC> first(home);
    NotificationCenter::defaultCenter().post(QStringLiteral("other"));
    spin(10);
    EXPECT_EQ(nav()->currentAlert(), nullptr);

    // Back from another screen the tab bar builds a new home screen; the old one
    // must stop answering.
    home->documentsBtn->click();
    nav()->pop(false);
    nav()->finishTransition();
    // Deferred deletions wait for the event loop, so they are delivered by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(first.isNull());
    ASSERT_NE(this->home(), nullptr);

    NotificationCenter::defaultCenter().post(pdfSavedNotification);
    spin(10);
    AlertController* alert = nav()->currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Success"));
    EXPECT_EQ(alert->message(), QStringLiteral("Document saved successfully"));
    EXPECT_EQ(alert->actionTitles(), QStringList{QStringLiteral("OK")});
    // Had two home screens answered, a second alert would still be up after this tap.
    alert->tapAction(QStringLiteral("OK"));
    EXPECT_EQ(nav()->currentAlert(), nullptr) << "one alert, from the live home screen only";
}

} // namespace
