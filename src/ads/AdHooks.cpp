/*
 * Decides when advertisements interrupt the app and shows them through one shared component.
 * runPacedAction counts actions and hands the one that reaches the configured gap to the
 * interstitial manager, which holds it until its advertisement has closed or failed. The app-open
 * manager gathers its callers into one numbered attempt and releases them together when that
 * attempt ends. Banners and native advertisements load into a caller's container, and the outcome
 * sets the container's visibility and height. When advertisements are disabled, paced actions skip
 * the count and the banner and native areas get zero height.
 */
#include "AdHooks.h"

#include "NativeADManager.h"
#include "NativeAdContainerView.h"
#include "components/AdsComponent.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Dispatch.h"
#include "platform/HeightConstraint.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Screen.h"
#include "settings/RemoteSettings.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <limits>
#include <utility>

qint64 totalTouchCount = 0;

namespace {
// A static inside a function is set up on first use, so the slot works whatever order other files'
// statics are built in. It does not own the component: whoever sets one keeps it alive while it is
// in the slot.
AdsComponent*& componentSlot() {
    static AdsComponent* component = nullptr;
    return component;
}

bool adsEnabled() {
    return RemoteSettings::shared().isGoogleAdsEnabled;
}

// Where full-screen things lie over the application's first window.
QWidget* windowHost() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<PhoneWindow*>(w))
            return window->navigator()->host();
    return nullptr;
}

// The root screen of the application's first window.
QWidget* rootScreen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<PhoneWindow*>(w)) {
            // A window with an empty stack is passed over and the search goes on to the next one.
            const auto stack = window->navigator()->stack();
            if (!stack.isEmpty())
                return stack.first();
        }
    return nullptr;
}
} // namespace

void setAdsComponent(AdsComponent* component) {
    componentSlot() = component;
}

// Falls back to a component that stands for having none, so callers need no null check.
AdsComponent& adsComponent() {
    static NoAdsComponent none;
    return componentSlot() ? *componentSlot() : none;
}

// With a gap of 3 and the counter at 0, two actions run at once; the third is held for an
// interstitial and the counter returns to 0. The test is for equality, so a gap of zero or less is
// never met by a counter that started at 0.
void runPacedAction(std::function<void()> action) {
    if (InterstitialAdManager::shared().isTapWaiting()) {
        // An earlier tap still waits for its advertisement (the busy indicator shows):
        // this one would run beside it, and the earlier one after it (one screen twice).
        Log::line(QStringLiteral("Tap ignored: an earlier tap waits for its advertisement"));
        return;
    }
    if (!adsEnabled()) {
        action();
        return;
    }
    // A counter at the top (the server may start it there) has passed every
    // gap already; it stays there rather than wrap round to the bottom.
    const bool pastEveryGap = totalTouchCount == std::numeric_limits<qint64>::max();
    if (!pastEveryGap)
        totalTouchCount += 1;
    Log::line(QStringLiteral("totalTouchCount: "), QString::number(totalTouchCount));
    if (!pastEveryGap && totalTouchCount == RemoteSettings::shared().adGap) {
        // The action is stored and the counter cleared before the interstitial is asked for,
        // because the answer may come inside that call and run the action there.
        InterstitialAdManager::shared().setPendingAction(std::move(action));
        totalTouchCount = 0;
        InterstitialAdManager::shared().showInterstitial();
        return;
    }
    action();
}

// Interstitials

InterstitialAdManager& InterstitialAdManager::shared() {
    static InterstitialAdManager manager;
    return manager;
}

// A waiting action is dropped here, not run.
void InterstitialAdManager::reset() {
    interstitial_.reset();
    completion_ = [] {};
    tapWaiting_ = false;
    hideBusy();
}

void InterstitialAdManager::setPendingAction(std::function<void()> action) {
    completion_ = std::move(action);
    tapWaiting_ = true;
}

// The action is moved out and the waiting flag cleared before the call, since the action may
// itself call runPacedAction: with the flag still set that tap would be ignored, and clearing
// afterwards could wipe out a newly stored action.
void InterstitialAdManager::runPendingAction() {
    auto action = std::move(completion_);
    completion_ = [] {};
    tapWaiting_ = false;
    hideBusy();
    if (action)
        action();
}

void InterstitialAdManager::showBusy() {
    QWidget* host = windowHost();
    if (!host || busy_)
        return;
    // Covers the window: the tap was taken, and nothing under it can be tapped twice.
    auto* cover = new QWidget(host);
    // The style sheet below selects the cover by this name, which keeps the dark background off
    // the spinner inside it; the two must stay the same.
    cover->setObjectName(QStringLiteral("adBusyIndicator"));
    cover->setAccessibleName(QStringLiteral("Loading, please wait"));
    cover->setAccessibleDescription(QStringLiteral("An advertisement is loading"));
    cover->setAttribute(Qt::WA_StyledBackground);
    cover->setStyleSheet(QStringLiteral("#adBusyIndicator { background: rgba(0,0,0,90); }"));
    cover->setFocusPolicy(Qt::StrongFocus);
    cover->setGeometry(host->rect());
    auto* spinner = new ActivityIndicatorView(cover, Qt::white);
    spinner->setAccessibleName(QStringLiteral("Loading"));
    // Centred: in a cover 400 wide the spinner starts at 170 and leaves 170 on its right.
    spinner->setGeometry((cover->width() - 60) / 2, (cover->height() - 60) / 2, 60, 60);
    spinner->startAnimating();
    cover->show();
    cover->raise();
    // Takes the keyboard focus too, so a key press does not reach the control that was just
    // tapped.
    cover->setFocus(Qt::OtherFocusReason);
    busy_ = cover;
}

void InterstitialAdManager::hideBusy() {
    if (busy_) {
        // Hidden at once, because deleteLater acts only when control is back in the event loop.
        busy_->hide();
        busy_->deleteLater();
    }
    // Cleared without waiting for the deletion, so showBusy can put up a new cover straight away.
    busy_ = nullptr;
}

// Loads ahead for a later due tap: success only stores the advertisement, and failure leaves any
// waiting action alone.
void InterstitialAdManager::loadInterstitial() {
    request(false);
}

// forDueTap says whether a held action depends on this answer. If so, the busy cover goes and the
// advertisement is shown, or on failure the action runs without one, so the tap is not lost.
void InterstitialAdManager::request(bool forDueTap) {
    adsComponent().requestInterstitial(
        RemoteSettings::shared().interstitialAdUnit,
        [this, forDueTap](std::shared_ptr<FullScreenAd> ad, std::optional<QString> error) {
            if (forDueTap)
                hideBusy();
            // An error counts as failure even if an advertisement came with it.
            if (error || !ad) {
                Log::line(QStringLiteral("Failed to load interstitial ad: ") +
                          error.value_or(QStringLiteral("unknown error")));
                if (forDueTap)
                    runPendingAction();
                return;
            }
            interstitial_ = std::move(ad);
            // A tap is waiting for this advertisement: show it now rather than
            // leave the tapped action pending until some later tap.
            if (forDueTap)
                present();
        });
}

void InterstitialAdManager::present() {
    // This copy shares ownership, so the advertisement outlives the call even if a callback inside
    // it loads a replacement into interstitial_.
    auto ad = interstitial_;
    ad->present(
        rootScreen(),
        [this] {
            Log::line(QStringLiteral("Ad did dismiss full screen content."));
            // The held action runs first, then the next advertisement is fetched, so that a later
            // due tap may find one ready.
            runPendingAction();
            loadInterstitial();
        },
        [this](const QString&) {
            Log::line(QStringLiteral("Ad did fail to present full screen content."));
            runPendingAction();
            loadInterstitial();
        });
}

void InterstitialAdManager::showInterstitial() {
    // An advertisement loaded earlier is shown directly, with no request and no busy cover.
    if (interstitial_) {
        present();
        return;
    }
    // The request may take seconds on a slow network: show that the tap was taken.
    showBusy();
    request(true);
}

// App-open

AppOpenAdManagerGoogle& AppOpenAdManagerGoogle::shared() {
    static AppOpenAdManagerGoogle manager;
    return manager;
}

// Zero means that no attempt is running. lastAttempt_ is left as it is, so old numbers are not
// used again: if attempt 4 is loading at the reset, its late answer meets 0, or 5 once a new
// attempt has begun, and is ignored.
void AppOpenAdManagerGoogle::reset() {
    appOpenAd_.reset();
    adClose_.clear();
    attempt_ = 0;
}

void AppOpenAdManagerGoogle::runAdClose(int attempt) {
    if (attempt != attempt_)
        return; // this attempt is over already (a second answer from the component)
    // Cleared before the completions run, so that one of them calling showAppOpenAd starts a new
    // attempt and does not join the finished one.
    attempt_ = 0;
    // Taken before running: a completion may start the next attempt.
    const auto waiting = std::exchange(adClose_, {});
    for (const auto& completion : waiting)
        if (completion)
            completion();
}

void AppOpenAdManagerGoogle::showAppOpenAd(QWidget* presenter, std::function<void()> completion) {
    // Queued before any check, so the completion is run by whichever attempt ends next, even one
    // that an earlier caller started.
    adClose_.append(std::move(completion));
    const bool enabled = adsEnabled();
    Log::line(QStringLiteral("GOOGLE: ") +
              (enabled ? QStringLiteral("true") : QStringLiteral("false")));
    if (attempt_ != 0)
        return; // joins the advertisement already loading or showing
    const int attempt = attempt_ = ++lastAttempt_;
    if (!enabled) {
        runAdClose(attempt);
        return;
    }
    // The answer may come after the presenter is destroyed; the guarded pointer is then null
    // instead of dangling.
    QPointer<QWidget> fallback(presenter);
    adsComponent().requestAppOpen(
        RemoteSettings::shared().appOpenAdUnit,
        [this, fallback, attempt](std::shared_ptr<FullScreenAd> ad, std::optional<QString> error) {
            // Checked before the advertisement is stored, so a late answer cannot replace the one
            // that belongs to the current attempt.
            if (attempt != attempt_)
                return;
            if (error || !ad) {
                appOpenAd_.reset();
                Log::line(QStringLiteral("App open ad failed to load with error: ") +
                          error.value_or(QStringLiteral("unknown error")) + QStringLiteral("."));
                runAdClose(attempt);
                return;
            }
            appOpenAd_ = std::move(ad);
            // The root screen is looked up now, not at the request, since the window may have
            // appeared meanwhile; the presenter serves only if there is none.
            QWidget* root = rootScreen();
            appOpenAd_->present(
                root ? root : fallback.data(), [this, attempt] { runAdClose(attempt); },
                [this, attempt](const QString& presentError) {
                    Log::line(QStringLiteral("App open ad failed to present with error: ") +
                              presentError + QStringLiteral("."));
                    runAdClose(attempt);
                });
        });
}

// Banners

BannerAdManager& BannerAdManager::shared() {
    static BannerAdManager manager;
    return manager;
}

void BannerAdManager::reset() {
    bannerView = nullptr;
    // A function that does nothing, not an empty one: the delegate methods call it unchecked, and
    // calling an empty std::function throws.
    completion_ = [](bool, double) {};
}

// The result may be called long after the load, so it does nothing once the container is gone. The
// constraint is held by plain pointer under the same check and must therefore live at least as
// long as the container.
BannerAdManager::Completion bannerHostCompletion(QWidget* container, HeightConstraint& height) {
    QPointer<QWidget> box(container);
    HeightConstraint* constraint = &height;
    return [box, constraint](bool shown, double h) {
        if (!box)
            return;
        box->setVisible(shown);
        constraint->setConstant(h);
    };
}

void loadBannerInto(QWidget* host, QWidget* container, HeightConstraint& height) {
    BannerAdManager::shared().loadBanner(host, container, height,
                                         bannerHostCompletion(container, height));
}

void BannerAdManager::loadBanner(QWidget* host, QWidget* container, HeightConstraint& height,
                                 Completion completion) {
    // The completion is not called in this case; the container is closed up directly.
    if (!adsEnabled()) {
        container->hide();
        height.setConstant(0);
        return;
    }
    // Clears out every direct child, not just an earlier banner, so the container must hold
    // nothing else worth keeping. Hiding comes first because the deletion is delayed.
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    const int width = container->width();
    auto* banner = new BannerView(&adsComponent(), BannerView::anchoredAdaptivePortraitSize(width));
    banner->resize(BannerView::anchoredAdaptiveSizeForCurrentOrientation(width));
    banner->adUnitID = RemoteSettings::shared().bannerAdUnit;
    banner->rootViewController = host;
    banner->load();
    banner->delegate = this;
    banner->setParent(container);
    banner->move(0, 0);
    banner->show();
    bannerView = banner;
    completion_ = std::move(completion);
}

void BannerAdManager::bannerViewDidReceiveAd(BannerView* view) {
    Log::line(QStringLiteral("bannerViewDidReceiveAd"));
    auto* fade = new QGraphicsOpacityEffect(view);
    fade->setOpacity(0);
    view->setGraphicsEffect(fade);
    auto* animation = new QPropertyAnimation(fade, "opacity", view);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(1000);
    QPointer<BannerView> faded(view);
    QObject::connect(animation, &QPropertyAnimation::finished, view, [faded] {
        // Drawn directly again once opaque: an effect repaints through an offscreen copy.
        if (faded)
            faded->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Reported as the fade begins, so the area has its full height while the banner is still
    // turning opaque.
    completion_(true, view->height());
}

void BannerAdManager::bannerViewDidFailToReceiveAd(BannerView*, const QString& error) {
    Log::line(QStringLiteral("bannerView:didFailToReceiveAdWithError: ") + error);
    // With the completion from bannerHostCompletion, this hides the container and gives its space
    // back.
    completion_(false, 0);
}

void BannerAdManager::bannerViewDidRecordImpression(BannerView*) {
    Log::line(QStringLiteral("bannerViewDidRecordImpression"));
}

void BannerAdManager::bannerViewWillPresentScreen(BannerView*) {
    Log::line(QStringLiteral("bannerViewWillPresentScreen"));
}

void BannerAdManager::bannerViewWillDismissScreen(BannerView*) {
    Log::line(QStringLiteral("bannerViewWillDIsmissScreen"));
}

void BannerAdManager::bannerViewDidDismissScreen(BannerView*) {
    Log::line(QStringLiteral("bannerViewDidDismissScreen"));
}

// A replaced banner lives on until its delayed deletion, and its size changes must not alter the
// area of the new one.
void BannerAdManager::bannerViewDidChangeSize(BannerView* view) {
    // The area keeps the height of the banner it shows (nothing is logged: no new ad).
    if (view == bannerView)
        completion_(true, view->height());
}

// Native

void showNativeAd(QWidget* container, HeightConstraint& height, bool isSmall) {
    if (!adsEnabled()) {
        height.setConstant(0);
        return;
    }
    nativeAdIsSmall = isSmall;
    // Reserves the space before the request, so the layout does not jump when the advertisement
    // arrives. The same two heights are set again on success and must be changed together.
    height.setConstant(isSmall ? 178 : 232);
    container->show();
    NativeADManager& manager = NativeADManager::shared();
    manager.setUpNativeAdView(container, 0);
    QWidget* host = container->window();
    // The nearest enclosing Screen acts as host; a container outside any Screen falls back to its
    // top-level window.
    for (QWidget* w = container; w; w = w->parentWidget())
        if (qobject_cast<Screen*>(w)) {
            host = w;
            break;
        }
    QPointer<QWidget> box(container);
    HeightConstraint* constraint = &height;
    manager.loadNativeAd(host, [box, constraint](bool success, NativeAdContainerView* view,
                                                 std::shared_ptr<NativeAd>) {
        QPointer<NativeAdContainerView> shown(view);
        Dispatch::onMain([box, constraint, shown, success] {
            // Success alone is not enough: the view must still exist and carry its advertisement,
            // or the area is closed as for a failure.
            const bool registered = success && shown && shown->nativeAd();
            // With the container gone, a view without a parent has no owner left and is deleted
            // here; one with a parent is left to that parent.
            if (!box) {
                if (shown && !shown->parentWidget())
                    delete shown.data();
                return;
            }
            if (!registered) {
                // The empty view handed over with a failure is nobody's.
                if (shown && !shown->parentWidget())
                    delete shown.data();
                constraint->setConstant(0);
                box->hide();
                return;
            }
            NativeADManager::fillAgain(shown, shown->nativeAd(), nativeAdIsSmall);
            box->show();
            NativeADManager::placeInContainer(box, shown);
            constraint->setConstant(nativeAdIsSmall ? 178 : 232);
            shown->setGeometry(box->rect());
        });
    });
}
