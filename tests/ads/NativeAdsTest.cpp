/*
 * Exercises native advertisements through the settings screen, then checks the pieces behind them
 * directly. The settings tests change the server's answer or the remote settings, push the screen
 * and wait for the container view to receive its ad, so those changes must come before the push.
 * The other tests need no server: they check how colour text is parsed, how a type leads to a
 * layout, and how a hand-made ad fills each one. RemoteSettings is shared, so a value set there
 * stays until something resets it.
 */
#include "AdsFixture.h"

#include "ads/NativeAdContainerView.h"
#include "app/SettingVC.h"
#include "ui/StarRatingView.h"
#include "components/Shimmer.h"

#include <QLabel>
#include <QPushButton>

namespace {

class NativeAdsTest : public AdsFixture {
protected:
    // Pushes without animation. The returned pointer is borrowed: tests never delete it and stop
    // using it once they pop the screen.
    SettingVC* openSettings() {
        auto* settings = qobject_cast<SettingVC*>(storyboard->instantiate("SettingVC"));
        nav()->push(settings, false);
        return settings;
    }
    // Looks only at direct children of the ad area and returns null when no container has been put
    // there, which is how the test with advertising off shows that none was built.
    NativeAdContainerView* nativeView(SettingVC* settings) const {
        return settings->vwNativeAds->findChild<NativeAdContainerView*>(QString(),
                                                                        Qt::FindDirectChildrenOnly);
    }
};

// Opens the settings screen once per case. A missing rating or body hides just that part, while an
// empty headline turns down the whole ad and collapses the area.
TEST_F(NativeAdsTest, ServedAssetsFillTheSmallLayout) {
    struct Case {
        const char* name;
        const char* drop;     // member left out of the answer
        const char* headline; // headline sent instead, when set
        bool shown;
        bool ratingShown;
        bool bodyShown;
    };
    const Case cases[] = {
        {"every asset", nullptr, nullptr, true, true, true},
        {"no star rating", "star_rating", nullptr, true, false, true},
        {"no body", "body", nullptr, true, true, false},
        {"empty headline", nullptr, "", false, false, false},
    };
    RemoteSettings::shared().isGoogleAdsEnabled = true;
    // Taken before the loop because each case overwrites the stored answer; without this copy, a
    // member dropped by one case would stay missing in the next.
    const QJsonObject full = server.answers.value(QStringLiteral("native"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject answer = full;
        if (c.drop)
            answer.remove(QLatin1String(c.drop));
        if (c.headline)
            answer[QStringLiteral("headline")] = QString::fromUtf8(c.headline);
        server.answers[QStringLiteral("native")] = answer;
        SettingVC* settings = openSettings();
        EXPECT_EQ(settings->vwNativeAdsHeight.constant(), 178) << "reserved while loading";
        // Read after the push, so the wait below passes only if the request arrives later, while
        // events run. Earlier cases have already raised the count, hence a start value instead of
        // zero.
        const int before = server.requests.value("native");
        ASSERT_TRUE(waitUntil([&] { return server.requests.value("native") > before; }));
        // The area starts at 178 and must shrink to 0 once the answer is turned down. The screen
        // is popped here because continue skips the pop at the end of the loop.
        if (!c.shown) {
            ASSERT_TRUE(waitUntil([&] { return settings->vwNativeAdsHeight.constant() == 0; }));
            EXPECT_TRUE(settings->vwNativeAds->isHidden());
            nav()->pop(false);
            continue;
        }
        // The container exists before the answer arrives, showing placeholders, so finding it is
        // not enough; the ad must be attached too.
        ASSERT_TRUE(waitUntil([&] {
            NativeAdContainerView* v = nativeView(settings);
            return v && v->nativeAd();
        }));
        spin(30);
        NativeAdContainerView* v = nativeView(settings);
        EXPECT_TRUE(settings->vwNativeAds->isVisible());
        EXPECT_EQ(settings->vwNativeAdsHeight.constant(), 178);
        EXPECT_EQ(v->geometry(), settings->vwNativeAds->rect());
        EXPECT_EQ(v->headlineLabel()->text(), QStringLiteral("Velunor Pro"));
        EXPECT_EQ(v->callToActionButton()->text(), QStringLiteral("Install"));
        EXPECT_FALSE(v->iconImageView()->image().isNull()) << "the icon was fetched and decoded";
        EXPECT_EQ(v->iconImageView()->image().pixelColor(5, 5), QColor(0x0E, 0x9F, 0x9A));
        EXPECT_EQ(v->bodyLabel()->isVisible(), c.bodyShown);
        EXPECT_EQ(v->lblRating->isVisible(), c.ratingShown);
        EXPECT_EQ(v->ratingView->isVisible(), c.ratingShown);
        if (c.ratingShown) {
            EXPECT_EQ(v->ratingView->value(), 4.5);
            EXPECT_EQ(v->ratingView->spacing(), 0.5);
        }
        // Without a rating the label is hidden but still holds the text 0.
        EXPECT_EQ(v->lblRating->text(),
                  c.ratingShown ? QStringLiteral("4.5") : QStringLiteral("0"));
        // The placeholders are gone once the advertisement is in.
        spin(300);
        for (QWidget* slot : {static_cast<QWidget*>(v->labelAd.data()), v->headlineView.data(),
                              v->callToActionView.data(), v->iconView.data()})
            EXPECT_FALSE(Shimmer::isShowing(slot)) << slot->objectName().toStdString();
        if (QString::fromUtf8(c.name) == QLatin1String("every asset"))
            adSnapshot(window.get(), QStringLiteral("ad-native-settings"));
        // A click anywhere on the advertisement opens the advertiser's page.
        opened.clear();
        clickAt(v, QRectF(v->rect()).center());
        EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/native"))});
        nav()->pop(false);
    }
}

// A silent server gives no answer, which holds the screen in its loading state while the test
// looks at it. The container is there already, with all seven slots shimmering.
TEST_F(NativeAdsTest, PlaceholdersShimmerWhileTheAdvertisementLoads) {
    RemoteSettings::shared().isGoogleAdsEnabled = true;
    server.silent = true;
    SettingVC* settings = openSettings();
    spin(300);
    NativeAdContainerView* v = nativeView(settings);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(settings->vwNativeAds->isVisible());
    for (QWidget* slot :
         {static_cast<QWidget*>(v->labelAd.data()), v->headlineView.data(), v->bodyView.data(),
          v->callToActionView.data(), v->iconView.data(),
          static_cast<QWidget*>(v->lblRating.data()), static_cast<QWidget*>(v->ratingView.data())})
        EXPECT_TRUE(Shimmer::isShowing(slot)) << slot->objectName().toStdString();
    adSnapshot(window.get(), QStringLiteral("ad-native-shimmer"));
}

// Leaves the advertising switch untouched, so it depends on the fixture starting with ads off. The
// empty request map rules out requests of other kinds too, not just native ones.
TEST_F(NativeAdsTest, AdvertisingOffCollapsesTheAreaAndRequestsNothing) {
    SettingVC* settings = openSettings();
    spin(100);
    EXPECT_EQ(settings->vwNativeAdsHeight.constant(), 0);
    EXPECT_EQ(settings->vwNativeAds->height(), 0);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(nativeView(settings), nullptr);
}

// The digits are read as one hexadecimal number whose low three bytes are red, green and blue: 12
// is 0x000012, so only blue is set. The last text has eighteen digits, more than 64 bits can hold,
// and must still give white.
TEST(NativeAdColors, ColourTextReadsItsLeadingHexDigits) {
    struct Case {
        const char* text;
        QColor colour;
    };
    const Case cases[] = {
        {"  #1a2b3c \n", QColor(0x1A, 0x2B, 0x3C)},
        {"#064B4B", QColor(0x06, 0x4B, 0x4B)},
        {"zz1234", QColor(0, 0, 0)}, // no leading hex digits: black
        {"", QColor(0, 0, 0)},
        {"12", QColor(0, 0, 0x12)},              // fewer digits fill from blue up
        {"#ff00ffGG", QColor(0xFF, 0x00, 0xFF)}, // digits stop at the first other character
        {"#f#f#0#0#0#0", QColor(0xFF, 0, 0)},    // every "#" is dropped first
        {"aabbccdd", QColor(0xBB, 0xCC, 0xDD)},  // only the lowest three bytes count
        {"ffffffffffffffffff", QColor(0xFF, 0xFF, 0xFF)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adColor(QString::fromUtf8(c.text)), c.colour) << c.text;
}

// Sets two colour members and leaves the button's absent. The background is read despite the
// spaces around it; the word nothing starts with no hex digit, so the headline turns black. The
// button falls back to #ffffff on #064b4b.
TEST(NativeAdColors, MembersColourTheLayoutAndAbsentOnesFallBack) {
    // The settings outlive a single test, so they are reset both before and after; colours left
    // behind would leak into later tests.
    RemoteSettings::reset();
    RemoteSettings::shared().nativeAdBackgroundColor = QStringLiteral(" #1a2b3c ");
    RemoteSettings::shared().nativeAdTextColor = QStringLiteral("nothing");
    for (int type : {0, 2, 3}) {
        SCOPED_TRACE(type);
        std::unique_ptr<NativeAdContainerView> v(
            NativeAdLayouts::load(NativeAdLayouts::nameForType(type)));
        ASSERT_NE(v, nullptr);
        NativeADManager::applyColors(v.get(), type);
        EXPECT_EQ(v->viewBackGround->palette().color(QPalette::Window), QColor(0x1A, 0x2B, 0x3C));
        EXPECT_EQ(v->headlineLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
        EXPECT_TRUE(v->callToActionButton()->styleSheet().contains("color: #ffffff"));
        EXPECT_TRUE(v->callToActionButton()->styleSheet().contains("background: #064b4b"));
        // The rating takes the button colour in the first three layouts only.
        EXPECT_EQ(v->ratingView->tintColor() == QColor(0x06, 0x4B, 0x4B), type <= 2);
    }
    RemoteSettings::reset();
}

// Type 9 has no layout of its own and gets the same one as type 4. The caller owns what load
// returns, hence the unique_ptr; an unknown name gives null.
TEST(NativeAdLayoutsTest, EveryTypeHasItsLayoutAndUnknownNamesNone) {
    const std::pair<int, const char*> table[] = {{0, "SmallNativeAdView"},
                                                 {1, "SmallNativeAdViewUpbutton"},
                                                 {2, "NativeAdView"},
                                                 {3, "CustomNativeAdView"},
                                                 {4, "CustomFolderNativeAdView"},
                                                 {9, "CustomFolderNativeAdView"}};
    for (const auto& [type, name] : table) {
        EXPECT_EQ(NativeAdLayouts::nameForType(type), QLatin1String(name));
        std::unique_ptr<NativeAdContainerView> v(NativeAdLayouts::load(QLatin1String(name)));
        ASSERT_NE(v, nullptr) << name;
        EXPECT_TRUE(v->headlineView && v->bodyView && v->callToActionView && v->iconView &&
                    v->mediaView && v->labelAd && v->ratingView && v->viewBackGround)
            << name;
    }
    EXPECT_EQ(NativeAdLayouts::load(QStringLiteral("NoSuchLayout")), nullptr);
}

// Fills each layout by hand, with no settings screen involved. Types 0 and 1 are the small
// layouts, shown at height 178, and types 2 to 4 the large ones, at 232.
TEST(NativeAdLayoutsTest, TheHostsFillShowsEveryAssetInEveryLayout) {
    auto ad = std::make_shared<NativeAd>();
    ad->headline = QStringLiteral("Velunor Pro");
    ad->body = QStringLiteral("Scan, sign and share documents without ads.");
    ad->callToAction = QStringLiteral("Install");
    ad->starRating = 4.5;
    ad->icon = QImage(32, 32, QImage::Format_RGB32);
    ad->icon.fill(QColor(0x5B, 0x5F, 0xEF));
    ad->media = QImage(64, 34, QImage::Format_RGB32);
    ad->media.fill(QColor(0xEE, 0x7B, 0x22));
    for (int type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        const bool small = type < 2;
        std::unique_ptr<NativeAdContainerView> v(
            NativeAdLayouts::load(NativeAdLayouts::nameForType(type)));
        NativeADManager::applyColors(v.get(), type);
        v->setNativeAd(ad);
        // Fills a view that already has its ad; the same ad must still be registered afterwards.
        NativeADManager::fillAgain(v.get(), ad, small);
        v->resize(350, small ? 178 : 232);
        v->show();
        EXPECT_EQ(v->nativeAd(), ad) << "registered again";
        EXPECT_EQ(v->headlineLabel()->text(), *ad->headline);
        EXPECT_EQ(v->bodyLabel()->text(), *ad->body);
        EXPECT_EQ(v->callToActionButton()->text(), *ad->callToAction);
        // Qt does not deliver mouse events to a widget with this attribute, so a click on the
        // button goes to the widget beneath it.
        EXPECT_TRUE(v->callToActionButton()->testAttribute(Qt::WA_TransparentForMouseEvents))
            << "the whole advertisement takes the tap";
        EXPECT_EQ(v->iconImageView()->image(), ad->icon);
        // The media picture is the large layouts' alone; the small ones show the rating text.
        EXPECT_EQ(v->media()->mediaContent().isNull(), small);
        EXPECT_EQ(v->lblRating->text(), small ? QStringLiteral("4.5") : QString());
        for (QWidget* shown : {static_cast<QWidget*>(v->headlineView.data()), v->bodyView.data(),
                               v->callToActionView.data(), v->iconView.data()})
            EXPECT_TRUE(shown->isVisible() && shown->width() > 0 && shown->height() > 0)
                << shown->objectName().toStdString();
        adSnapshot(v.get(), QStringLiteral("ad-native-layout-%1").arg(type));
    }
}

} // namespace
