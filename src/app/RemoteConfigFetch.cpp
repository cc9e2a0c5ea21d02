/*
 * Fetches the remote configuration and, when that succeeds, activates it, reads it into the shared
 * settings and the tap counter, logs the result and starts loading an interstitial if ads are on.
 */
#include "RemoteConfigFetch.h"

#include "ads/AdHooks.h"
#include "components/RemoteConfigClient.h"
#include "platform/Log.h"
#include "settings/RemoteSettings.h"

void applyRemoteConfig(RemoteConfigClient& client) {
    RemoteSettings& s = RemoteSettings::shared();
    Log::line(QStringLiteral("Remote config fetch status:"),
              RemoteConfigClient::statusName(client.lastFetchStatus()));
    // Comes before the read so that configValue answers from the configuration just fetched.
    client.activate();
    readRemoteSettings(s, totalTouchCount,
                       [&](const QString& key) { return client.configValue(key); });
    Log::line(QStringLiteral("Remote settings applied: is_google_ads_enable=%1 ad_gap=%2 "
                             "initial_ad_gap=%3 is_rating_enable=%4 rating_available_count=%5")
                  .arg(s.isGoogleAdsEnabled ? QStringLiteral("true") : QStringLiteral("false"))
                  .arg(s.adGap)
                  .arg(totalTouchCount)
                  .arg(s.isRatingEnabled ? QStringLiteral("true") : QStringLiteral("false"))
                  .arg(s.ratingAvailableCount));
    if (s.isGoogleAdsEnabled)
        InterstitialAdManager::shared().loadInterstitial();
}

void fetchAndApplyRemoteConfig(RemoteConfigClient& client, std::function<void(bool)> done) {
    // The callback keeps a reference to the client, so the client has to outlive the fetch. On an
    // error the settings and the counter keep their values.
    client.fetch(0, [&client, done = std::move(done)](RemoteConfigClient::FetchStatus,
                                                      std::optional<QString> error) {
        if (error) {
            done(false);
            return;
        }
        applyRemoteConfig(client);
        done(true);
    });
}
