/*
 * Decides when to ask whether the user likes the app and remembers the answer in Preferences. The
 * decision rests on two stored values, a run counter and a flag that the prompt's buttons write.
 * checkRatingPrompt looks at the flag first, then at the counter, and hands over to
 * showRatingPrompt when either calls for it.
 */
#include "RatingPrompt.h"

#include "settings/RemoteSettings.h"
#include "platform/Alert.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/Preferences.h"

namespace RatingPrompt {

void incrementRunCount(Preferences& preferences) {
    const auto count = preferences.integerValue(PreferenceKeys::appOpenCount);
    preferences.setInteger(PreferenceKeys::appOpenCount, count ? *count + 1 : 1);
}

void checkRatingPrompt(Preferences& preferences, qint64 ratingAvailableCount, Navigator* navigator,
                       std::function<void()> requestReview) {
    if (preferences.boolValue(PreferenceKeys::isNeedToAskRating)) {
        showRatingPrompt(preferences, navigator, std::move(requestReview));
        return;
    }
    const auto count = preferences.integerValue(PreferenceKeys::appOpenCount);
    // A missing counter is started at 1 and the check ends there, so even a ratingAvailableCount
    // of 1 does not prompt on this call.
    if (!count) {
        preferences.setInteger(PreferenceKeys::appOpenCount, 1);
        return;
    }
    // The match is exact: with a target of 5, a count of 6 is only logged.
    if (*count == ratingAvailableCount)
        showRatingPrompt(preferences, navigator, std::move(requestReview));
    else
        Log::line(QStringLiteral("App run count is : ") + QString::number(*count));
}

void showRatingPrompt(Preferences& preferences, Navigator* navigator,
                      std::function<void()> requestReview) {
    if (!navigator)
        return;
    auto* alert =
        new AlertController(QStringLiteral("Do you like our App?"),
                            QStringLiteral("Help us improve it app by answering this quick poll"));
    // The button handlers keep this plain pointer, so the Preferences object must outlive the
    // alert.
    Preferences* prefs = &preferences;
    alert->addAction(QStringLiteral("Yes 👍"), AlertController::ActionStyle::Default,
                     [prefs, requestReview = std::move(requestReview)] {
                         if (requestReview)
                             requestReview();
                         prefs->setBool(PreferenceKeys::isNeedToAskRating, false);
                     });
    alert->addAction(QStringLiteral("No ❌"), AlertController::ActionStyle::Cancel, [prefs] {
        Log::line(QStringLiteral("Handle Cancel Logic here"));
        prefs->setBool(PreferenceKeys::isNeedToAskRating, true);
    });
    navigator->presentAlert(alert);
}

} // namespace RatingPrompt
