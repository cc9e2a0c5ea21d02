/*
 * Holds one process-wide set of remote values and fills it from a configuration through a lookup
 * function. readRemoteSettings converts each value to its field's type and overwrites what was
 * there, while the tap count goes to the caller's variable.
 */
#include "RemoteSettings.h"

#include "components/RemoteConfigClient.h"
#include "platform/Log.h"

#include <QJsonObject>
#include <cmath>
#include <limits>

RemoteSettings& RemoteSettings::shared() {
    static RemoteSettings settings;
    return settings;
}

// Assigns in place, so references already taken from shared() stay valid.
void RemoteSettings::reset() {
    shared() = RemoteSettings();
}

// Drops the fraction, so 2.9 gives 2 and -2.9 gives -2. The upper bound is 2^63, one more than the
// largest qint64, so that value must saturate too: converting it would be undefined.
qint64 truncatedInteger(double number) {
    if (std::isnan(number))
        return 0;
    const double t = std::trunc(number);
    // Saturate rather than overflow for values beyond 64 bits.
    if (t >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (t <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(t);
}

namespace {

// "adColors" counts only as an object whose values are all text.
void applyAdColors(RemoteSettings& s, const RemoteConfigValue& value) {
    const auto json = value.jsonValue();
    if (!json || !json->isObject())
        return;
    const QJsonObject colors = json->toObject();
    // All values are checked before the first assignment, so one that is not text leaves the
    // earlier colours untouched.
    for (auto it = colors.begin(); it != colors.end(); ++it)
        if (!it.value().isString())
            return;
    auto member = [&](const char* key) -> std::optional<QString> {
        const QJsonValue v = colors.value(QLatin1String(key));
        if (v.isString())
            return v.toString();
        return std::nullopt;
    };
    // In an accepted object, a missing member clears its colour.
    s.nativeAdButtonBackgroundColor = member("native_ad_button_background_color_light");
    s.nativeAdButtonTextColor = member("native_ad_button_text_color_light");
    s.nativeAdBackgroundColor = member("native_ad_background_color");
    s.nativeAdTextColor = member("native_ad_textColor");
}

} // namespace

void readRemoteSettings(RemoteSettings& s, qint64& initialAdGap, const RemoteValueOf& valueOf) {
    auto value = [&](const char* key) { return valueOf(QLatin1String(key)); };
    s.appOpenAdUnit = value("ad_open_ads").stringValue();
    s.interstitialAdUnit = value("interstitial_Ads").stringValue();
    s.nativeAdUnit = value("native_admob_ads").stringValue();
    s.bannerAdUnit = value("banner_admob_ads").stringValue();
    initialAdGap = truncatedInteger(value("initial_ad_gap").numberValue());
    s.adGap = truncatedInteger(value("ad_gap").numberValue());
    s.isRatingEnabled = value("is_rating_enable").boolValue();
    s.ratingAvailableCount = truncatedInteger(value("rating_available_count").numberValue());
    s.isGoogleAdsEnabled = value("is_google_ads_enable").boolValue();
    applyAdColors(s, value("adColors"));
}
