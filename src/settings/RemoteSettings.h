#pragma once

#include <QString>
#include <functional>
#include <optional>

class RemoteConfigValue;

// The remote values of this process, in memory only. They start at their
// initial values and change only when a fetch succeeds.
struct RemoteSettings {
    bool isGoogleAdsEnabled = false; // "is_google_ads_enable"
    qint64 adGap = 0;                // "ad_gap"
    QString interstitialAdUnit;      // "interstitial_Ads"
    QString bannerAdUnit;            // "banner_admob_ads"
    QString nativeAdUnit;            // "native_admob_ads"
    QString appOpenAdUnit;           // "ad_open_ads"
    bool isRatingEnabled = false;    // "is_rating_enable"
    qint64 ratingAvailableCount = 0; // "rating_available_count"
    // Members of "adColors".
    std::optional<QString>
        nativeAdButtonBackgroundColor;              // "native_ad_button_background_color_light"
    std::optional<QString> nativeAdButtonTextColor; // "native_ad_button_text_color_light"
    std::optional<QString> nativeAdBackgroundColor; // "native_ad_background_color"
    std::optional<QString> nativeAdTextColor;       // "native_ad_textColor"

    static RemoteSettings& shared();
    // Back to the initial values (a new process, for tests).
    static void reset();
};

// Preference keys of the application.
namespace PreferenceKeys {
inline const QString hasLaunchedBefore = QStringLiteral("hasLaunchedBefore");
inline const QString appOpenCount = QStringLiteral("AppOpenCount");
inline const QString isNeedToAskRating = QStringLiteral("IS_NEED_TO_ASK_RATING");
inline const QString savedSignatures = QStringLiteral("savedSignatures");
// Whether the scan and photo flows lay a text layer over the pages they write (on when unset),
// and the languages it reads ("eng", "eng+deu"; English when unset).
inline const QString searchableDocuments = QStringLiteral("searchableDocuments");
inline const QString textLanguages = QStringLiteral("textRecognitionLanguages");
} // namespace PreferenceKeys

// Integer keys read the number truncated toward zero to a whole 64-bit integer.
qint64 truncatedInteger(double number);

// Reads the configuration's values (`valueOf` answers one by its key) into `s`, and the
// initial tap count into `initialAdGap`.
using RemoteValueOf = std::function<RemoteConfigValue(const QString& key)>;
void readRemoteSettings(RemoteSettings& s, qint64& initialAdGap, const RemoteValueOf& valueOf);
