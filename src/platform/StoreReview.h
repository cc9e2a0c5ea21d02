#pragma once

#include <QUrl>
#include <functional>

// The in-app store review request. The desktop has no review sheet: the request opens
// the configured review page ("StoreReviewURL"), when one is set, on the main queue.
namespace StoreReview {

using OpenUrl = std::function<bool(const QUrl&)>;

// `open` opens the page (the desktop's browser when empty).
void requestReview(OpenUrl open = {});

} // namespace StoreReview
