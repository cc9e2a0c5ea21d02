#pragma once

#include <QtGlobal>
#include <functional>

class Preferences;
class Navigator;

// The rating prompt: counts home screen creations and, at the remotely set count (or
// at every check once the user said "No"), asks whether the user likes the app.
namespace RatingPrompt {

// "AppOpenCount" + 1, or 1 when it holds no integer.
void incrementRunCount(Preferences& preferences);
// Shows the prompt when it is due; logs the count otherwise.
void checkRatingPrompt(Preferences& preferences, qint64 ratingAvailableCount, Navigator* navigator,
                       std::function<void()> requestReview);
// The two-button question; does nothing without a window to show it in.
void showRatingPrompt(Preferences& preferences, Navigator* navigator,
                      std::function<void()> requestReview);

} // namespace RatingPrompt
