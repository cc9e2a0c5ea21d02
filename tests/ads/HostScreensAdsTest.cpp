/*
 * Runs the app's hosting screens through the same checks from one table, hosts(), which says how
 * to prepare a screen, press its paced button and tell that the button's job is done. open() puts
 * each screen on a clean stack, so one case does not see the alerts, picks or shares of another.
 * The three tests cover filled areas, paced buttons with and without an interstitial, and
 * advertising switched off. The fixture gives the screens a temporary home folder with one
 * document and one signature to work on.
 */
#include "AdsFixture.h"

#include "ads/NativeAdContainerView.h"
#include "documents/DocumentScreens.h"
#include "documents/MyDocument.h"
#include "documents/PDFEditVC.h"
#include "idphoto/CreatePhotoResize.h"
#include "idphoto/IdPhotoScreens.h"
#include "idphoto/photoReSize.h"
#include "platform/Alert.h"
#include "platform/HeightConstraint.h"
#include "platform/Locations.h"
#include "platform/PdfDocument.h"
#include "platform/Preferences.h"
#include "platform/ShareSheet.h"
#include "signatures/MySignatureVC.h"
#include "signatures/SignatureModel.h"
#include "signatures/SignatureScreens.h"
#include "signatures/SignatureVC.h"

#include <QTemporaryDir>
#include <functional>
#include <vector>

// The screens beyond the home screen that host advertisements: their banner strips and
// native areas fill from the loopback server, and their paced buttons still do their job
// whether an interstitial comes first or not.
namespace {

class CountingShareSheet : public ShareSheet {
public:
    int shown = 0;
    void present(Navigator*, QWidget*, const ShareItem&, std::function<void()> appeared) override {
        // Reports the sheet as shown straight away, so a screen waiting for it goes on, and only
        // the count remains for the test to check.
        ++shown;
        if (appeared)
            appeared();
    }
};

enum class Area { None, Banner, Native };

class HostScreensAdsTest : public AdsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // The home folder is switched before anything else is set up, so that files and
        // preferences written by the screens land in the temporary folder.
        savedHome = qgetenv("VELUNOR_HOME");
        qputenv("VELUNOR_HOME", home.path().toUtf8());
        AdsFixture::SetUp();
        // Kept because the paced button test overwrites this answer with a refusal and has to
        // bring it back for the next case.
        interstitialAnswer = server.answers.value(QStringLiteral("interstitial"));
        registerDocumentScreens();
        registerSignatureScreens();
        registerIdPhotoScreens();
        preferences = std::make_unique<Preferences>(home.filePath(QStringLiteral("prefs.json")));
        // services holds plain pointers to members of this class. They stay valid because
        // TearDown() removes the window before these members are destroyed.
        services.preferences = preferences.get();
        services.shareSheet = &sheet;
        // One document for the library and the editor, one signature for the library.
        const QDir documents(Locations::ensure(Locations::documentsFolder()));
        pdfPath = documents.filePath(QStringLiteral("scan_20241216_093005.pdf"));
        QImage page(200, 260, QImage::Format_RGB32);
        page.fill(QColor(0xF4, 0xF1, 0xE8));
        PdfDocument doc;
        doc.appendPage(PdfPage::fromImage(page));
        ASSERT_TRUE(doc.write(pdfPath));
        // One black dot on a transparent ground is enough for a readable signature picture.
        QImage sign(40, 16, QImage::Format_ARGB32);
        sign.fill(Qt::transparent);
        sign.setPixelColor(10, 8, Qt::black);
        ASSERT_TRUE(sign.save(documents.filePath(QStringLiteral("A.png")), "PNG"));
        // The entry names the picture by file name only, the same A.png just saved in the
        // documents folder.
        saveSignatures(
            {{QStringLiteral("Ana"), QStringLiteral("A.png"), QDateTime::currentDateTimeUtc()}},
            preferences.get());
    }
    void TearDown() override {
        AdsFixture::TearDown();
        // Objects handed to deleteLater() go now, while the temporary home is still the one in
        // force.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qputenv("VELUNOR_HOME", savedHome);
    }

    // One host screen with, when it has one, a paced button: `tap` presses it and `ran` tells
    // whether the button's own job has been done.
    struct Host {
        const char* identifier;
        Area area;
        const char* button; // the paced button, or nullptr
        // Called before the screen is pushed, for things it needs to have by the time it appears.
        std::function<void(Screen*)> prepare;
        std::function<void(Screen*)> tap;
        std::function<bool(Screen*)> ran;
    };

    // The functions capture the fixture, so the list must not outlive the test. A new screen joins
    // all three tests by adding a row here and, if it has an area, a branch in heightOf().
    std::vector<Host> hosts() {
        // The rows take copies of these two helpers, because the rows are still used after hosts()
        // has returned.
        auto top = [this] { return nav()->stack().last()->storyboardIdentifier(); };
        auto alertTitled = [this](const char* title) {
            return nav()->currentAlert() && nav()->currentAlert()->title() == QLatin1String(title);
        };
        return {
            {"photoReSize",
             Area::Banner,
             "passport",
             {},
             [](Screen* s) { qobject_cast<photoReSize*>(s)->passport->click(); },
             [top](Screen*) { return top() == QLatin1String("CreatePhotoResize"); }},
            {"CreatePhotoResize", Area::Native, nullptr, {}, {}, {}},
            {"MyDocument", Area::Banner, "row in pick mode",
             [this](Screen* s) {
                 // Setting the callback is what puts the list in pick mode: a click on a row then
                 // hands over the document's address.
                 qobject_cast<MyDocument*>(s)->pdfSelectionCallback = [this](const QUrl& url) {
                     picked << url;
                 };
             },
             [](Screen* s) {
                 // The temporary library holds a single document, so the first row is the scan
                 // written in SetUp().
                 MyDocumentCell* row = qobject_cast<MyDocument*>(s)->cells().value(0);
                 ASSERT_NE(row, nullptr);
                 clickAt(row, QPointF(60, row->height() / 2.0));
             },
             [this](Screen*) { return picked == QList<QUrl>{QUrl::fromLocalFile(pdfPath)}; }},
            {"MySignatureVC",
             Area::Banner,
             "share",
             {},
             [](Screen* s) { qobject_cast<MySignatureVC*>(s)->cellForRow(0)->ShareBtn->click(); },
             [this](Screen*) { return sheet.shown == 1; }},
            {"SignatureVC",
             Area::Native,
             "Save Sign",
             {},
             [](Screen* s) { qobject_cast<SignatureVC*>(s)->saveButton->click(); },
             [alertTitled](Screen*) { return alertTitled("Error"); }},
            {"PDFEditVC", Area::None, "OpenPDF",
             [this](Screen* s) { s->setProperty("pdfURL", QUrl::fromLocalFile(pdfPath)); },
             [](Screen* s) { qobject_cast<PDFEditVC*>(s)->OpenPDF->click(); },
             [top](Screen*) { return top() == QLatin1String("MyDocument"); }},
            {"PDFEditVC", Area::None, "SaveBtn",
             [this](Screen* s) { s->setProperty("pdfURL", QUrl::fromLocalFile(pdfPath)); },
             [](Screen* s) { s->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click(); },
             [alertTitled](Screen*) { return alertTitled("Save PDF"); }},
        };
    }

    // A fresh stack holding `host` over a plain root; no alert left over.
    Screen* open(const Host& host) {
        // Alerts are answered one at a time until none is left. Cancel is preferred so that no
        // action is carried out by accident; an alert without it gets its first action.
        while (AlertController* a = nav()->currentAlert()) {
            const QStringList titles = a->actionTitles();
            a->tapAction(titles.contains(QStringLiteral("Cancel")) ? QStringLiteral("Cancel")
                                                                   : titles.value(0));
            spin(5);
        }
        nav()->setRoot(new Screen);
        // The screens just replaced are deleted before the records are cleared, so nothing they do
        // on their way out counts for the new case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        picked.clear();
        sheet.shown = 0;
        Screen* screen = storyboard->instantiate(QString::fromLatin1(host.identifier));
        if (!screen)
            return nullptr;
        if (host.prepare)
            host.prepare(screen);
        // Pushed without animation and finished at once, so the screen has fully appeared before
        // the short spin lets its layout settle.
        nav()->push(screen, false);
        nav()->finishTransition();
        spin(20);
        return screen;
    }

    // Finds the area by object name. Anything but Banner is taken as native, so callers leave out
    // Area::None first.
    static QWidget* areaOf(Screen* s, Area area) {
        const char* name = area == Area::Banner ? "vwBannerAds" : "vwNativeAds";
        return s->findChild<QWidget*>(QLatin1String(name));
    }
    // Each screen type has its own field, hence the chain of casts. The result points into the
    // screen and is valid only as long as the screen is; a screen without an area gives null.
    static HeightConstraint* heightOf(Screen* s) {
        if (auto* v = qobject_cast<photoReSize*>(s))
            return &v->vwBannerAdsHeight;
        if (auto* v = qobject_cast<MyDocument*>(s))
            return &v->vwBannerAdsHeight;
        if (auto* v = qobject_cast<MySignatureVC*>(s))
            return &v->vwBannerAdsHeight;
        if (auto* v = qobject_cast<SignatureVC*>(s))
            return &v->vwNativeAdsHeight;
        if (auto* v = qobject_cast<CreatePhotoResize*>(s))
            return &v->vwNativeAdsHeight;
        return nullptr;
    }

    QTemporaryDir home;
    QByteArray savedHome;
    std::unique_ptr<Preferences> preferences;
    CountingShareSheet sheet;
    QString pdfPath;
    QList<QUrl> picked;
    QJsonObject interstitialAnswer;
};

TEST_F(HostScreensAdsTest, BannerAndNativeAreasFillFromTheServer) {
    RemoteSettings::shared().isGoogleAdsEnabled = true;
    for (const Host& host : hosts()) {
        if (host.area == Area::None)
            continue;
        SCOPED_TRACE(host.identifier);
        // Cleared before the screen opens, because opening it starts the load and the awaited line
        // could otherwise come from the screen before.
        log.clear();
        Screen* s = open(host);
        ASSERT_NE(s, nullptr);
        QWidget* area = areaOf(s, host.area);
        ASSERT_NE(area, nullptr);
        HeightConstraint* height = heightOf(s);
        ASSERT_NE(height, nullptr);
        if (host.area == Area::Banner) {
            ASSERT_TRUE(
                waitUntil([&] { return log.contains(QStringLiteral("bannerViewDidReceiveAd")); }));
            BannerView* banner = BannerAdManager::shared().bannerView;
            ASSERT_NE(banner, nullptr);
            // The manager is shared, so the parent is checked to be sure the banner sits in this
            // screen's area and not in an earlier one.
            EXPECT_EQ(banner->parentWidget(), area);
            EXPECT_GT(banner->height(), 0);
            // The banner's height follows the width of the area, so the two are compared with each
            // other and not with a fixed number.
            EXPECT_EQ(height->constant(), banner->height());
            EXPECT_EQ(banner->picture().pixelColor(3, 3), QColor(0x9B, 0x4D, 0xE6));
        } else {
            // The view alone is not enough: the wait also asks for its advertisement, which
            // arrives from the server later.
            ASSERT_TRUE(waitUntil([&] {
                auto* v =
                    area->findChild<NativeAdContainerView*>(QString(), Qt::FindDirectChildrenOnly);
                return v && v->nativeAd();
            }));
            auto* v =
                area->findChild<NativeAdContainerView*>(QString(), Qt::FindDirectChildrenOnly);
            EXPECT_EQ(v->headlineLabel()->text(), QStringLiteral("Velunor Pro"));
            EXPECT_EQ(height->constant(), 178);
        }
        spin(1200); // the banner's fade-in
        EXPECT_TRUE(area->isVisible());
        EXPECT_EQ(area->height(), height->constant()) << "the layout gives the area its height";
        adSnapshot(window.get(), QStringLiteral("ad-host-") + QLatin1String(host.identifier));
    }
}

TEST_F(HostScreensAdsTest, PacedButtonsStillDoTheirJobWhetherOrNotAnInterstitialComesFirst) {
    struct Mode {
        const char* name;
        qint64 gap;     // with the counter at 0, a gap of 1 makes the first tap due
        bool preloaded; // an interstitial is ready before the tap
        bool showsAd;
    };
    // Six rows have a button, so these three modes make eighteen cases. In the second one the due
    // tap asks the server itself, is refused, and must then run the job without showing anything.
    const Mode modes[] = {
        {"due, interstitial ready", 1, true, true},
        {"due, none ready and the server has none", 1, false, false},
        {"not due", 3, false, false},
    };
    for (const Host& host : hosts()) {
        if (!host.button)
            continue;
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(host.identifier) + " " + host.button + ": " + m.name);
            // Restores the advertisement that the case before replaced with a refusal; it has to
            // be in place before the load below.
            server.answers[QStringLiteral("interstitial")] = interstitialAnswer;
            InterstitialAdManager::shared().reset();
            adsOn(0, m.gap);
            if (m.preloaded) {
                InterstitialAdManager::shared().loadInterstitial();
                ASSERT_TRUE(
                    waitUntil([] { return InterstitialAdManager::shared().hasLoadedAd(); }));
            } else {
                server.noFill(QStringLiteral("interstitial"));
            }
            Screen* s = open(host);
            ASSERT_NE(s, nullptr);
            // The server's counts run on through all cases, so only the difference made by this
            // tap is checked.
            const int requestsBefore = server.requests.value("interstitial");
            host.tap(s);
            if (m.showsAd) {
                ASSERT_TRUE(waitForAd());
                // A job that did not wait for the dismissal would have time to run here and be
                // caught by the next check.
                spin(100);
                EXPECT_FALSE(host.ran(s)) << "the job waits while the advertisement shows";
                // The next one is fetched after the dismissal; answered with none, its end
                // shows in the log, so it cannot land in a later case.
                server.noFill(QStringLiteral("interstitial"));
                // Without this, an earlier refusal in the log could pass for the end of the fetch
                // that closing starts.
                log.clear();
                closeAd();
            }
            // The wait ends as soon as the job is done; the eight seconds are only an upper limit
            // for the slower ones.
            EXPECT_TRUE(waitUntil([&] { return host.ran(s); }, 8000));
            EXPECT_EQ(shownAd(), nullptr);
            if (m.showsAd)
                ASSERT_TRUE(waitUntil([&] {
                    return log.contains(QStringLiteral("Failed to load interstitial ad: no fill"));
                }));
            if (!m.preloaded && m.gap == 1)
                EXPECT_EQ(server.requests.value("interstitial"), requestsBefore + 1)
                    << "the due tap asked for an interstitial";
            if (m.gap > 1) {
                // From 0, one tap under a gap of 3 moves the counter to 1 and leaves it there.
                EXPECT_EQ(totalTouchCount, 1);
                EXPECT_EQ(server.requests.value("interstitial"), requestsBefore)
                    << "a tap that is not due asks for nothing";
            }
        }
    }
}

// Nothing here turns advertising on: the test rests on the settings reset in SetUp(), which leaves
// it off.
TEST_F(HostScreensAdsTest, WithAdvertisingOffNothingIsRequestedAndTheAreasCollapse) {
    for (const Host& host : hosts()) {
        SCOPED_TRACE(std::string(host.identifier) + " " + (host.button ? host.button : ""));
        Screen* s = open(host);
        ASSERT_NE(s, nullptr);
        if (host.area != Area::None) {
            QWidget* area = areaOf(s, host.area);
            EXPECT_EQ(heightOf(s)->constant(), 0);
            EXPECT_EQ(area->height(), 0);
            // A banner strip is hidden as well as flattened, while a native area is only required
            // to have no height.
            if (host.area == Area::Banner)
                EXPECT_TRUE(area->isHidden());
        }
        if (host.button) {
            host.tap(s);
            EXPECT_TRUE(waitUntil([&] { return host.ran(s); }, 8000));
        }
        spin(50);
        // Checked after every screen without clearing anything, so one counted tap or one request
        // anywhere in the loop fails the test. Paced buttons must not even advance the counter
        // while advertising is off.
        EXPECT_EQ(totalTouchCount, 0);
        EXPECT_FALSE(log.contains(QStringLiteral("totalTouchCount")));
        EXPECT_TRUE(server.requests.isEmpty());
    }
}

} // namespace
