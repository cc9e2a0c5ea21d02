#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "components/AdsComponent.h"

class HeightConstraint;

// The process-wide tap counter of interstitial pacing.
extern qint64 totalTouchCount;

// Runs a user action through interstitial pacing: at once, or, when an
// interstitial is due, once it is over. The action runs exactly once.
void runPacedAction(std::function<void()> action);

// Which ads component serves requests (the desktop has no ad network: by
// default every request fails with "No ad available").
void setAdsComponent(AdsComponent* component);
AdsComponent& adsComponent();

class InterstitialAdManager {
public:
    static InterstitialAdManager& shared();

    void loadInterstitial();
    void showInterstitial();
    // The action waiting for the interstitial; it runs at most once.
    void setPendingAction(std::function<void()> action);
    bool hasLoadedAd() const { return interstitial_ != nullptr; }
    // A due tap waits for its interstitial (being requested or on screen); paced taps
    // meanwhile are not taken, so no action runs twice and no screen opens twice.
    bool isTapWaiting() const { return tapWaiting_; }
    // The busy indicator over the window while a due tap's interstitial is requested.
    QWidget* busyIndicator() const { return busy_; }
    // Back to the start state (a new process, for tests).
    void reset();

private:
    void request(bool forDueTap);
    void runPendingAction();
    void present();
    void showBusy();
    void hideBusy();

    std::shared_ptr<FullScreenAd> interstitial_;
    bool tapWaiting_ = false;
    QPointer<QWidget> busy_;
    std::function<void()> completion_ = [] {};
};

class AppOpenAdManagerGoogle {
public:
    static AppOpenAdManagerGoogle& shared();
    // Gives the app-open advertisement its chance, then runs `completion`, exactly once.
    // A call made while an advertisement is still loading or showing (the window restored
    // during the launch's advertisement) joins that attempt: its completion runs when
    // that one is over, after the earlier callers', and no second advertisement is shown.
    void showAppOpenAd(QWidget* presenter, std::function<void()> completion);
    bool isAttemptUnderWay() const { return attempt_ != 0; }
    void reset();

private:
    void runAdClose(int attempt);
    std::shared_ptr<FullScreenAd> appOpenAd_;
    // Every waiting caller's completion, in call order.
    QList<std::function<void()>> adClose_;
    // The attempt under way (0: none); answers of an attempt that is over are ignored.
    int attempt_ = 0;
    int lastAttempt_ = 0;
};

class BannerAdManager : public BannerViewDelegate {
public:
    static BannerAdManager& shared();
    using Completion = std::function<void(bool shown, double height)>;
    // Fills the host's banner area; with advertising off it collapses.
    void loadBanner(QWidget* host, QWidget* container, HeightConstraint& height,
                    Completion completion);

    QPointer<BannerView> bannerView;

    void bannerViewDidReceiveAd(BannerView* view) override;
    void bannerViewDidFailToReceiveAd(BannerView* view, const QString& error) override;
    void bannerViewDidRecordImpression(BannerView* view) override;
    void bannerViewWillPresentScreen(BannerView* view) override;
    void bannerViewWillDismissScreen(BannerView* view) override;
    void bannerViewDidDismissScreen(BannerView* view) override;
    void bannerViewDidChangeSize(BannerView* view) override;
    void reset();

private:
    Completion completion_ = [](bool, double) {};
};

// The completion every banner host passes: hidden exactly when not shown,
// the height constant set to the reported height.
BannerAdManager::Completion bannerHostCompletion(QWidget* container, HeightConstraint& height);

// The banner hook in one line for a host screen: `loadBanner` with the host completion.
void loadBannerInto(QWidget* host, QWidget* container, HeightConstraint& height);

// The native host operation: fills `container` (with advertising off its height becomes 0).
// Every host passes isSmall true.
void showNativeAd(QWidget* container, HeightConstraint& height, bool isSmall);
