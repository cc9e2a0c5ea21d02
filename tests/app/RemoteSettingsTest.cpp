/*
 * Feeds configuration bodies to fetchAndApplyRemoteConfig and checks what lands in the shared
 * RemoteSettings and in the global totalTouchCount. The fetch helper makes the loopback server
 * answer with a given body, builds a new client in the fixture's config member and waits for the
 * completion. The settings belong to the process rather than to the client, so a test can fetch
 * twice and see what the second answer overwrites, clears or leaves alone; the fixture resets them
 * before each test. Two parameterised suites repeat this for integer spellings and for the nested
 * colour object.
 */
#include "ShellFixture.h"
#include "app/RemoteConfigFetch.h"

#include <limits>

namespace {

class RemoteSettingsTest : public ShellFixture {
protected:
    // The result is false both when the fetch reports failure and when no completion arrives
    // before the wait ends. The client stays in config afterwards, so a test can go on using it
    // with another server answer.
    bool fetch(const QByteArray& body) {
        server.respond(body);
        config = std::make_unique<RemoteConfigClient>(server.url());
        std::optional<bool> outcome;
        fetchAndApplyRemoteConfig(*config, [&](bool ok) { outcome = ok; });
        waitUntil([&] { return outcome.has_value(); });
        return outcome.value_or(false);
    }
};

TEST_F(RemoteSettingsTest, KeysAreReadWithTheirConversions) {
    // The spellings are mixed on purpose: true as text and as the number 1, numbers as JSON
    // numbers and as text. The unknown key shows that an extra member does not make the fetch
    // fail.
    ASSERT_TRUE(fetch(R"({
        "is_google_ads_enable": "true", "ad_gap": 3.9, "initial_ad_gap": "-2.7",
        "interstitial_Ads": "unit/int", "banner_admob_ads": "unit/banner",
        "native_admob_ads": "unit/native", "ad_open_ads": "unit/open",
        "is_rating_enable": 1, "rating_available_count": "4", "unknown_key": 5})"));
    const RemoteSettings& s = RemoteSettings::shared();
    EXPECT_TRUE(s.isGoogleAdsEnabled);
    EXPECT_EQ(s.adGap, 3) << "3.9 reads as 3";
    // initial_ad_gap goes into the global counter, not into RemoteSettings. Rounding down would
    // give -3 here.
    EXPECT_EQ(totalTouchCount, -2) << "truncated toward zero";
    EXPECT_EQ(s.interstitialAdUnit, QStringLiteral("unit/int"));
    EXPECT_EQ(s.bannerAdUnit, QStringLiteral("unit/banner"));
    EXPECT_EQ(s.nativeAdUnit, QStringLiteral("unit/native"));
    EXPECT_EQ(s.appOpenAdUnit, QStringLiteral("unit/open"));
    EXPECT_TRUE(s.isRatingEnabled);
    EXPECT_EQ(s.ratingAvailableCount, 4);
    // No ads component is set in this fixture, so the request can only end in this logged failure;
    // the log line is the proof that a request was made.
    EXPECT_TRUE(waitUntil(
        [&] { return log.contains(QStringLiteral("Failed to load interstitial ad: No ad available")); }))
        << "advertising on requests the first interstitial";
}

TEST_F(RemoteSettingsTest, MissingKeysReadAsZeroFalseAndEmpty) {
    // Sets values that differ from the defaults first, so that the zeros below must come from the
    // empty object and not from an untouched reset.
    ASSERT_TRUE(fetch(R"({"is_google_ads_enable": true, "ad_gap": 7, "banner_admob_ads": "b"})"));
    ASSERT_TRUE(fetch(R"({})"));
    const RemoteSettings& s = RemoteSettings::shared();
    EXPECT_FALSE(s.isGoogleAdsEnabled);
    EXPECT_EQ(s.adGap, 0);
    EXPECT_EQ(s.bannerAdUnit, QString());
}

TEST_F(RemoteSettingsTest, FailedFetchChangesNothing) {
    ASSERT_TRUE(fetch(R"({"ad_gap": 4, "initial_ad_gap": 1})"));
    // Moves the counter off the 1 that the configuration gave it; applying anything again would
    // show as a value other than 3.
    totalTouchCount = 3;
    // The body is a valid empty object, so the status alone has to cause the failure. Were it
    // applied, adGap would drop from 4 to 0.
    server.respond("{}", 500);
    std::optional<bool> outcome;
    // Calls the function directly because the fetch helper would first replace the 500 answer with
    // its own.
    fetchAndApplyRemoteConfig(*config, [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
    EXPECT_EQ(RemoteSettings::shared().adGap, 4);
    EXPECT_EQ(totalTouchCount, 3);

    EXPECT_FALSE(fetch("not json")) << "a body that is not a JSON object is a failure";
    EXPECT_EQ(RemoteSettings::shared().adGap, 4);
}

TEST_F(RemoteSettingsTest, NoAddressFailsWithAClearError) {
    // The braces matter: with parentheses this line would declare a function instead of a client.
    RemoteConfigClient client{QUrl()};
    std::optional<QString> error;
    bool called = false;
    client.fetch(0, [&](RemoteConfigClient::FetchStatus status, std::optional<QString> e) {
        called = true;
        error = e;
        EXPECT_EQ(status, RemoteConfigClient::FetchStatus::Failure);
    });
    // Checked before the event loop runs again, so a completion called from inside fetch would be
    // caught here.
    EXPECT_FALSE(called) << "the completion always comes later, on the main thread";
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_EQ(error, QStringLiteral("No remote configuration address is configured"));
}

TEST_F(RemoteSettingsTest, OversizeConfigurationIsRefusedAndChangesNothing) {
    ASSERT_TRUE(fetch(R"({"ad_gap": 4})"));
    const qint64 cap = config->limits().maxBytes;
    // Returns the error of one fetch of a body of the given size. The starting text "no answer"
    // keeps a timeout apart from success, which is std::nullopt.
    auto errorFor = [&](qint64 size) {
        server.respondPadded(size);
        std::optional<QString> error = QStringLiteral("no answer");
        bool done = false;
        config->fetch(0, [&](RemoteConfigClient::FetchStatus, std::optional<QString> e) {
            error = e;
            done = true;
        });
        waitUntil([&] { return done; }, 20000);
        return error;
    };
    EXPECT_EQ(errorFor(cap), std::nullopt) << "an answer of exactly the limit is taken";
    const QString tooLarge =
        QStringLiteral("The answer is larger than ") + RemoteRead::sizeText(cap);
    EXPECT_EQ(errorFor(cap + 1), tooLarge);
    // Only 64 MiB of body may have left the server below, so reading all 500 MiB before refusing
    // would fail the test.
    EXPECT_EQ(errorFor(500LL * 1024 * 1024), tooLarge);
    EXPECT_LT(server.bodyBytesSent(), 64LL * 1024 * 1024)
        << "a declared 500 MB answer is refused at its headers";

    // The same refusal through the applying path: the outcome is false and the 4 fetched at the
    // start stays.
    server.respondPadded(cap + 1);
    std::optional<bool> outcome;
    fetchAndApplyRemoteConfig(*config, [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
    EXPECT_EQ(RemoteSettings::shared().adGap, 4);
}

struct IntegerCase {
    const char* name;
    // Pasted into the JSON unquoted, so a case that means text has to bring its own quotes.
    const char* value; // as the configuration spells it
    qint64 expected;
};

// GoogleTest finds this through the argument's namespace and prints the case name in place of raw
// bytes.
void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << c.name;
}

class IntegerReadingTest : public RemoteSettingsTest,
                           public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IntegerReadingTest, TruncatesTowardZeroWithinSixtyFourBits) {
    const IntegerCase& c = GetParam();
    const QByteArray v(c.value);
    // One spelling goes to all three integer keys, which must agree on how they read it.
    ASSERT_TRUE(fetch(R"({"ad_gap": )" + v + R"(, "initial_ad_gap": )" + v +
                      R"(, "rating_available_count": )" + v + "}"));
    EXPECT_EQ(RemoteSettings::shared().adGap, c.expected);
    EXPECT_EQ(totalTouchCount, c.expected);
    EXPECT_EQ(RemoteSettings::shared().ratingAvailableCount, c.expected);
}

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Values past either end stop at that end instead of wrapping: 1e300 becomes kMax and -1e300
// becomes kMin, as a number or as text. Text that is no number reads as 0. The case names become
// part of the test names, so they must be unique and use letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerReadingTest,
                         ::testing::Values(IntegerCase{"fraction", "3.9", 3},
                                           IntegerCase{"negativeFraction", "-2.7", -2},
                                           IntegerCase{"fractionAsText", R"("-2.7")", -2},
                                           IntegerCase{"largest", "9223372036854775807", kMax},
                                           IntegerCase{"smallest", "-9223372036854775808", kMin},
                                           IntegerCase{"farAbove", "1e300", kMax},
                                           IntegerCase{"farBelow", "-1e300", kMin},
                                           IntegerCase{"farAboveAsText", R"("1e300")", kMax},
                                           IntegerCase{"notANumber", R"("many")", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AdColorsCase {
    const char* name;
    const char* json; // the whole configuration
    // What each colour holds after the second fetch: std::nullopt for cleared, kOld for left as it
    // was.
    std::optional<QString> button, buttonText, background, text;
};

void PrintTo(const AdColorsCase& c, std::ostream* os) { *os << c.name; }

class AdColorsTest : public RemoteSettingsTest,
                     public ::testing::WithParamInterface<AdColorsCase> {};

const std::optional<QString> kOld = QStringLiteral("#111111");

TEST_P(AdColorsTest, AppliesOnlyAnObjectOfTexts) {
    // Gives all four colours a known value first, which makes a cleared colour and an untouched
    // one look different.
    ASSERT_TRUE(fetch(R"({"adColors": {"native_ad_button_background_color_light": "#111111",
        "native_ad_button_text_color_light": "#111111", "native_ad_background_color": "#111111",
        "native_ad_textColor": "#111111"}})"));
    const AdColorsCase& c = GetParam();
    ASSERT_TRUE(fetch(c.json));
    const RemoteSettings& s = RemoteSettings::shared();
    EXPECT_EQ(s.nativeAdButtonBackgroundColor, c.button);
    EXPECT_EQ(s.nativeAdButtonTextColor, c.buttonText);
    EXPECT_EQ(s.nativeAdBackgroundColor, c.background);
    EXPECT_EQ(s.nativeAdTextColor, c.text);
}

// An accepted object replaces all four colours, so the members it lacks are cleared: oneMember
// leaves only the text colour set. Anything else is refused as a whole, and one member that is not
// text is enough for that. An object written as JSON text counts as an object. Leaving the key out
// keeps the old colours, unlike the plain keys, which fall back to zero, false or empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdColorsTest,
    ::testing::Values(
        AdColorsCase{"array", R"({"adColors": ["#222222"]})", kOld, kOld, kOld, kOld},
        AdColorsCase{"oneMember", R"({"adColors": {"native_ad_textColor": "#ABCDEF"}})",
                     std::nullopt, std::nullopt, std::nullopt, QStringLiteral("#ABCDEF")},
        AdColorsCase{"emptyObject", R"({"adColors": {}})", std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt},
        AdColorsCase{"nonTextMember", R"({"adColors": {"native_ad_textColor": 5}})", kOld, kOld,
                     kOld, kOld},
        AdColorsCase{"objectAsText",
                     R"({"adColors": "{\"native_ad_background_color\": \"#010203\"}"})",
                     std::nullopt, std::nullopt, QStringLiteral("#010203"), std::nullopt},
        AdColorsCase{"notJson", R"({"adColors": "blue"})", kOld, kOld, kOld, kOld},
        AdColorsCase{"absent", R"({})", kOld, kOld, kOld, kOld}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
