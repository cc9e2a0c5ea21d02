#include "AdHooks.h"

#include "app/RemoteSettings.h"
#include "components/AdsComponent.h"
#include "platform/HeightConstraint.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Screen.h"

#include <QApplication>
#include <limits>

qint64 totalTouchCount = 0;

namespace {
AdsComponent*& componentSlot() {
    static AdsComponent* component = nullptr;
    return component;
}

bool adsEnabled() { return RemoteSettings::shared().isGoogleAdsEnabled; }

// The root screen of the application's first window.
QWidget* rootScreen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<PhoneWindow*>(w)) {
            const auto stack = window->navigator()->stack();
            if (!stack.isEmpty())
                return stack.first();
        }
    return nullptr;
}
} // namespace

void setAdsComponent(AdsComponent* component) { componentSlot() = component; }

AdsComponent& adsComponent() {
    static NoAdsComponent none;
    return componentSlot() ? *componentSlot() : none;
}

void runPacedAction(std::function<void()> action) {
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

void InterstitialAdManager::reset() {
    interstitial_.reset();
    completion_ = [] {};
}

void InterstitialAdManager::runPendingAction() {
    auto action = std::move(completion_);
    completion_ = [] {};
    if (action)
        action();
}

void InterstitialAdManager::loadInterstitial() { request(false); }

void InterstitialAdManager::request(bool forDueTap) {
    adsComponent().requestInterstitial(
        RemoteSettings::shared().interstitialAdUnit,
        [this, forDueTap](std::shared_ptr<FullScreenAd> ad, std::optional<QString> error) {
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
    auto ad = interstitial_;
    ad->present(
        rootScreen(),
        [this] {
            Log::line(QStringLiteral("Ad did dismiss full screen content."));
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
    if (interstitial_)
        present();
    else
        request(true);
}

// App-open

AppOpenAdManagerGoogle& AppOpenAdManagerGoogle::shared() {
    static AppOpenAdManagerGoogle manager;
    return manager;
}

void AppOpenAdManagerGoogle::reset() {
    appOpenAd_.reset();
    adClose_ = [] {};
}

void AppOpenAdManagerGoogle::runAdClose() {
    if (adClose_)
        adClose_();
}

void AppOpenAdManagerGoogle::showAppOpenAd(QWidget* presenter, std::function<void()> completion) {
    adClose_ = std::move(completion);
    const bool enabled = adsEnabled();
    Log::line(QStringLiteral("GOOGLE: ") +
              (enabled ? QStringLiteral("true") : QStringLiteral("false")));
    if (!enabled) {
        runAdClose();
        return;
    }
    QPointer<QWidget> fallback(presenter);
    adsComponent().requestAppOpen(
        RemoteSettings::shared().appOpenAdUnit,
        [this, fallback](std::shared_ptr<FullScreenAd> ad, std::optional<QString> error) {
            if (error || !ad) {
                appOpenAd_.reset();
                Log::line(QStringLiteral("App open ad failed to load with error: ") +
                          error.value_or(QStringLiteral("unknown error")) + QStringLiteral("."));
                runAdClose();
                return;
            }
            appOpenAd_ = std::move(ad);
            QWidget* root = rootScreen();
            appOpenAd_->present(
                root ? root : fallback.data(), [this] { runAdClose(); },
                [this](const QString& presentError) {
                    Log::line(QStringLiteral("App open ad failed to present with error: ") +
                              presentError + QStringLiteral("."));
                    runAdClose();
                });
        });
}

// Banners

BannerAdManager& BannerAdManager::shared() {
    static BannerAdManager manager;
    return manager;
}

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

void BannerAdManager::loadBanner(QWidget* host, QWidget* container, HeightConstraint& height,
                                 Completion completion) {
    if (!adsEnabled()) {
        container->hide();
        height.setConstant(0);
        return;
    }
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->deleteLater();
    completion_ = std::move(completion);
    QPointer<QWidget> box(container), owner(host);
    adsComponent().requestBanner(
        RemoteSettings::shared().bannerAdUnit, container->width(),
        [this, box, owner](QWidget* view, std::optional<QString> error) {
            if (error || !view) {
                Log::line(QStringLiteral("bannerView:didFailToReceiveAdWithError: ") +
                          error.value_or(QStringLiteral("unknown error")));
                completion_(false, 0);
                return;
            }
            if (!box || !owner) {
                view->deleteLater();
                return;
            }
            Log::line(QStringLiteral("bannerViewDidReceiveAd"));
            view->setParent(box);
            view->show();
            completion_(true, view->height());
        });
}

// Native

void showNativeAd(QWidget* container, HeightConstraint& height, bool isSmall) {
    if (!adsEnabled()) {
        height.setConstant(0);
        return;
    }
    height.setConstant(isSmall ? 178 : 232);
    container->show();
    QPointer<QWidget> box(container);
    HeightConstraint* constraint = &height;
    adsComponent().requestNative(
        RemoteSettings::shared().nativeAdUnit, isSmall,
        [box, constraint, isSmall](QWidget* view, std::optional<QString> error) {
            if (!box) {
                if (view)
                    view->deleteLater();
                return;
            }
            if (error || !view) {
                Log::line(QStringLiteral("NativeAdLoader failed with error: ") +
                          error.value_or(QStringLiteral("unknown error")));
                constraint->setConstant(0);
                box->hide();
                return;
            }
            for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                child->deleteLater();
            view->setParent(box);
            view->setGeometry(box->rect());
            view->show();
            constraint->setConstant(isSmall ? 178 : 232);
        });
}
