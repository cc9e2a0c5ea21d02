/*
 * Opens the home screen repeatedly and checks the two prompts it can bring: the rating question
 * and the notice that the store has a later version. The rating tests steer it through
 * RemoteSettings and the stored preferences, which carry the open count and the asking flag from
 * one creation to the next. The update tests write a settings file that points the lookup at a
 * local server, whose reply has to be set before the home screen opens. The last two tests call
 * AppUpdate directly, without a home screen.
 */
#include "DocumentsFixture.h"

#include "ui/AppUpdate.h"
#include "support/LoopbackHttpServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class RatingOnHome : public DocumentsTest {
protected:
    // Opens a fresh window on the tab bar (one home screen creation) and answers the
    // rating prompt with `answer` when it shows; says whether it showed.
    bool createHome(const QString& answer) {
        openHome();
        flushDeletes();
        AlertController* alert = nav()->currentAlert();
        // An alert with another title counts as no rating prompt and is left unanswered.
        if (!alert || alert->title() != QLatin1String("Do you like our App?"))
            return false;
        EXPECT_EQ(alert->message(),
                  QStringLiteral("Help us improve it app by answering this quick poll"));
        EXPECT_EQ(alert->actionTitles(),
                  QStringList({QStringLiteral("Yes 👍"), QStringLiteral("No ❌")}));
        EXPECT_TRUE(alert->tapAction(answer));
        return true;
    }
    // These have to equal the prompt's button titles exactly, emoji included, because tapAction()
    // finds the button by its title.
    static const QString yes, no;
};
const QString RatingOnHome::yes = QStringLiteral("Yes 👍");
const QString RatingOnHome::no = QStringLiteral("No ❌");

// With a threshold of 3, creations 1 and 2 pass quietly and the third asks. "No" sets the stored
// flag, so creations 4 and 5 ask as well. "Yes" at the fifth clears it, and counts 6 and 7 bring
// no prompt although they are past the threshold.
TEST_F(RatingOnHome, AtTheThirdCreationThenAfterNoAtEveryOneUntilYes) {
    RemoteSettings::shared().isRatingEnabled = true;
    RemoteSettings::shared().ratingAvailableCount = 3;
    QList<QUrl> opened;
    services.openURL = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    const struct Step {
        const char* answer; // what the user picks if asked
        bool asked;
        bool askAfter; // "IS_NEED_TO_ASK_RATING" afterwards
    } steps[] = {
        {"", false, false},   {"", false, false}, {"no", true, true}, {"no", true, true},
        {"yes", true, false}, {"", false, false}, {"", false, false},
    };
    int creation = 0;
    for (const Step& step : steps) {
        ++creation;
        // A fresh capture for each step keeps a line logged by an earlier creation from satisfying
        // this one.
        LogCapture log;
        // Steps with an empty answer pass `no` here, which has no effect as long as no prompt
        // shows.
        const bool asked =
            createHome(QLatin1String(step.answer) == QLatin1String("yes") ? yes : no);
        EXPECT_EQ(asked, step.asked) << "creation " << creation;
        EXPECT_EQ(preferences->boolValue(PreferenceKeys::isNeedToAskRating), step.askAfter)
            << "creation " << creation;
        // The count rises at every creation, whether or not the question is asked.
        EXPECT_EQ(preferences->integerValue(PreferenceKeys::appOpenCount), creation);
        if (!step.asked)
            EXPECT_TRUE(log.contains(QStringLiteral("App run count is : %1").arg(creation)))
                << log.lines().join(" | ").toStdString();
        if (QLatin1String(step.answer) == QLatin1String("no") && step.asked)
            EXPECT_TRUE(log.contains(QStringLiteral("Handle Cancel Logic here")));
    }
    // No review page is set, so "Yes" opened nothing.
    spin(20);
    EXPECT_TRUE(opened.isEmpty());
}

// The count is not reset between thresholds, so it keeps growing over all 24 creations and still
// never triggers the prompt.
TEST_F(RatingOnHome, ZeroOrNegativeCountsNeverAskUnlessAskingIsAlreadyDue) {
    RemoteSettings::shared().isRatingEnabled = true;
    for (qint64 threshold : {0LL, -1LL, -5LL}) {
        RemoteSettings::shared().ratingAvailableCount = threshold;
        for (int i = 0; i < 8; ++i)
            EXPECT_FALSE(createHome(no)) << threshold << " creation " << i;
    }
    // The threshold is still -5 here. The flag alone brings the prompt, independently of the
    // count.
    preferences->setBool(PreferenceKeys::isNeedToAskRating, true);
    EXPECT_TRUE(createHome(no));
}

// A threshold of 1 and a flag that is already set would each be a reason to ask, so it is the
// switch that holds the prompt back. The count key must not even be created, and the flag has to
// survive for when rating is switched on again.
TEST_F(RatingOnHome, SwitchedOffNothingIsCountedOrAsked) {
    RemoteSettings::shared().isRatingEnabled = false;
    RemoteSettings::shared().ratingAvailableCount = 1;
    preferences->setBool(PreferenceKeys::isNeedToAskRating, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(createHome(no));
    EXPECT_FALSE(preferences->contains(PreferenceKeys::appOpenCount));
    EXPECT_TRUE(preferences->boolValue(PreferenceKeys::isNeedToAskRating));
}

// The store lookup against a loopback server named in the user's settings file.
class UpdateOnHome : public DocumentsTest {
protected:
    // The settings must be on disk before a test opens the home screen. The local QFile closes at
    // the end of this method, which flushes what was written. openURL is replaced so that
    // addresses are recorded instead of opened.
    void SetUp() override {
        DocumentsTest::SetUp();
        QJsonObject settings{
            {"StoreLookupURL", server.url().toString().replace("config.json", "lookup")},
            {"StorePageURL", "https://store.example/app/velunor"}};
        QDir().mkpath(Locations::configFolder());
        QFile file(Locations::configFolder() + QStringLiteral("/settings.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
        services.openURL = [this](const QUrl& url) {
            opened << url;
            return true;
        };
    }
    void TearDown() override {
        QFile::remove(Locations::configFolder() + QStringLiteral("/settings.json"));
        DocumentsTest::TearDown();
    }
    // The alert the check brought, if any, after the lookup was answered.
    AlertController* updateAlertAfterLookup() {
        // Counted before the home screen opens, so that even a very quick request is noticed.
        const int before = server.requests();
        openHome();
        if (!waitUntil([&] { return server.requests() > before; }))
            return nullptr;
        // The result is ignored on purpose: no alert is a valid outcome, and such cases use up the
        // whole wait.
        waitUntil([&] { return nav()->currentAlert() != nullptr; }, 1500);
        return nav()->currentAlert();
    }
    LoopbackHttpServer server;
    QList<QUrl> opened;
};

// 1.10 is later than 1.0.0 because 10 exceeds 0 in the second place, while 1.0 counts as equal.
// Replies with no results, no version, a version that is a number, or no usable JSON object must
// pass without an alert.
TEST_F(UpdateOnHome, AnUpdateIsAnnouncedOnlyWhenTheStoreVersionIsLaterNumberByNumber) {
    // The bundle says 1.0.0.
    const struct Case {
        const char* answer;
        bool announced;
    } cases[] = {
        {R"({"results":[{"version":"1.0.1"}]})", true},
        {R"({"results":[{"version":"1.10"}]})", true},
        {R"({"results":[{"version":"1.0.0"}]})", false},
        {R"({"results":[{"version":"1.0"}]})", false},
        {R"({"results":[{"version":"0.9.9"}]})", false},
        {R"({"results":[]})", false},
        {R"({"results":[{"name":"Velunor"}]})", false},
        {R"({"results":[{"version":10}]})", false},
        {R"(not json)", false},
        {R"("1.2.3")", false},
    };
    for (const Case& c : cases) {
        server.respond(c.answer);
        LogCapture log;
        AlertController* alert = updateAlertAfterLookup();
        // Checked for the quiet cases too, so a missing alert is known to follow a lookup that
        // really took place.
        EXPECT_TRUE(server.lastRequestLine().startsWith("GET /lookup?bundleId=app.velunor.qr "))
            << server.lastRequestLine().toStdString();
        EXPECT_EQ(alert != nullptr, c.announced) << c.answer;
        if (!alert)
            continue;
        EXPECT_EQ(alert->title(), QStringLiteral("Update Required"));
        EXPECT_EQ(alert->message(),
                  QStringLiteral("A new version of Velunor is available on AppStore. Update now!"));
        EXPECT_EQ(alert->actionTitles(), QStringList{QStringLiteral("UPDATE")});
        EXPECT_EQ(alert->actionStyle(QStringLiteral("UPDATE")),
                  AlertController::ActionStyle::Destructive);
        snapshot(window.get(), QStringLiteral("update-required"));
        alert->tapAction(QStringLiteral("UPDATE"));
        EXPECT_EQ(nav()->currentAlert(), nullptr);
        // `opened` keeps growing across cases, so the last entry is the one to check. If the list
        // is empty, value() gives an empty QUrl and the comparison fails without an out-of-range
        // access.
        EXPECT_EQ(opened.value(opened.size() - 1),
                  QUrl(QStringLiteral("https://store.example/app/velunor")));
        EXPECT_TRUE(log.contains(QStringLiteral("true")));
    }
    // The alert comes back at the next creation while the store is ahead.
    server.respond(R"({"results":[{"version":"2.0"}]})");
    EXPECT_NE(updateAlertAfterLookup(), nullptr);
}

// Comparing as plain text would put 1.10 before 1.9. Missing places count as zero, so 1.2.0 is not
// newer than 1.2. When the numbers tie, a differing suffix still decides: 1.2-beta is newer than
// 1.2-alpha.
TEST(VersionOrder, DottedVersionsCompareNumberByNumber) {
    const struct Case {
        const char* store;
        const char* installed;
        bool newer;
    } cases[] = {
        {"1.10", "1.9", true},     {"1.9", "1.10", false}, {"1.0.0", "1.0", false},
        {"1.0.1", "1.0", true},    {"2", "1.99.99", true}, {"1.2", "1.2", false},
        {"1.2.0", "1.2", false},   {"10.0", "9.9", true},  {"1.2-beta", "1.2-alpha", true},
        {"1.3", "1.2-beta", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppUpdate::isNewerVersion(QLatin1String(c.store), QLatin1String(c.installed)),
                  c.newer)
            << c.store << " vs " << c.installed;
}

TEST(VersionLookup, MissingBundleInformationStartsNoLookup) {
    QObject context;
    bool called = false;
    auto completion = [&](std::optional<bool>, QString) { called = true; };
    const AppUpdate::BundleInfo good{"Velunor", "1.0", "app.velunor.qr",
                                     "http://127.0.0.1:9/lookup"};
    // The pointer to member lets one helper blank whichever field the caller names, in a copy, so
    // `good` stays complete for the next call.
    auto without = [&](QString AppUpdate::BundleInfo::*field) {
        AppUpdate::BundleInfo info = good;
        info.*field = QString();
        return info;
    };
    // The false return is the caller's sole signal that nothing was started, since the completion
    // is not called in that case.
    EXPECT_FALSE(AppUpdate::fetchStoreVersion(without(&AppUpdate::BundleInfo::version), &context,
                                              completion));
    EXPECT_FALSE(AppUpdate::fetchStoreVersion(without(&AppUpdate::BundleInfo::bundleId), &context,
                                              completion));
    EXPECT_FALSE(AppUpdate::fetchStoreVersion(without(&AppUpdate::BundleInfo::lookupEndpoint),
                                              &context, completion));
    // Lets the event loop run, so a completion that was merely queued would be caught as well.
    spin(20);
    EXPECT_FALSE(called);
}

} // namespace
