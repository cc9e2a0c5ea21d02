#include "StoreReview.h"

#include "AppInfo.h"
#include "Dispatch.h"

#include <QDesktopServices>

namespace StoreReview {

void requestReview(OpenUrl open) {
    const QUrl page(AppInfo::value(AppInfo::StoreReviewURL));
    // Only a web page is opened: the setting comes from a file the user can edit.
    if (page.isEmpty() || !page.isValid() ||
        (page.scheme() != QLatin1String("https") && page.scheme() != QLatin1String("http")))
        return;
    Dispatch::onMain([page, open = std::move(open)] {
        if (open)
            open(page);
        else
            QDesktopServices::openUrl(page);
    });
}

} // namespace StoreReview
