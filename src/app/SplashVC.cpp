/*
 * Runs the start-up sequence as a chain of callbacks. viewDidLoad() starts the animation and the
 * remote configuration fetch, fetchCompleted() asks for the app-open ad, and checkConnectivity()
 * then leads to the offline screen or, after a pause, to route(). The callbacks hold weak
 * pointers, so the chain simply stops if the screen is destroyed in between. awakeFromStoryboard()
 * has to run before viewDidLoad(), which dereferences the client chosen there.
 */
#include "SplashVC.h"
#include "platform/TextLabel.h"

#include "ads/AdHooks.h"
#include "app/RemoteConfigFetch.h"
#include "components/ConnectivityMonitor.h"
#include "components/LottieView.h"
#include "components/RemoteConfigClient.h"
#include "components/Services.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/Preferences.h"
#include "platform/Storyboard.h"
#include "settings/RemoteSettings.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

SplashVC::SplashVC() {
    AnimationImageView = new QWidget(this);
    AnimationImageView->setObjectName(QStringLiteral("AnimationImageView"));
    LoaderView = new QWidget(this);
    LoaderView->setObjectName(QStringLiteral("LoaderView"));

    auto* title = newLabel(QStringLiteral("Velunor"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFont(Theme::font(36, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setAlignment(Qt::AlignCenter);
    auto* subtitle = newLabel(QStringLiteral("QR codes & documents, in your pocket"), this);
    subtitle->setObjectName(QStringLiteral("lblSubtitle"));
    subtitle->setFont(Theme::font(15));
    subtitle->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.82);"));
    subtitle->setAlignment(Qt::AlignCenter);
}

// A client supplied through services() wins over the shared one. Either way remoteConfig is
// non-null afterwards.
void SplashVC::awakeFromStoryboard() {
    remoteConfig = services() && services()->remoteConfig ? services()->remoteConfig
                                                          : &RemoteConfigClient::shared();
}

void SplashVC::resizeEvent(QResizeEvent* event) {
    const int w = width(), h = height();
    // The animation is a square of at most 240 that leaves 40 free on both sides: a width of 390
    // gives 240, a width of 300 gives 220.
    const int side = std::min(240, w - 80);
    AnimationImageView->setGeometry((w - side) / 2, int(h * 0.30), side, side);
    // QRect::bottom() is top + height - 1, so on a 390 by 800 screen the square covers 240 to 479
    // and the title starts at 503.
    const int titleTop = AnimationImageView->geometry().bottom() + 24;
    if (auto* title = findChild<QLabel*>(QStringLiteral("lblTitle")))
        title->setGeometry(0, titleTop, w, 48);
    if (auto* subtitle = findChild<QLabel*>(QStringLiteral("lblSubtitle")))
        subtitle->setGeometry(0, titleTop + 50, w, 24);
    LoaderView->setGeometry(0, h - safeAreaInsets().bottom() - 120, w, 80);
    // The animation and the spinner are created in viewDidLoad(). A resize before that finds null
    // pointers, which is why viewDidLoad() sets the same geometry itself.
    if (animationView)
        animationView->setGeometry(AnimationImageView->rect());
    if (activityIndicator)
        activityIndicator->setGeometry((LoaderView->width() - 60) / 2,
                                       (LoaderView->height() - 60) / 2, 60, 60);
    Screen::resizeEvent(event);
}

void SplashVC::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, Theme::brandStart);
    g.setColorAt(1, Theme::brandEnd);
    p.fillRect(rect(), g);
}

void SplashVC::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
}

void SplashVC::viewDidLoad() {
    animationView = new LottieView(AnimationImageView);
    animationView->setObjectName(QStringLiteral("animationView"));
    // A failed load only adds a log line; the fetch below starts regardless.
    if (!animationView->loadNamed(QStringLiteral("IuZt8ccI7o (3)")))
        Log::line(QStringLiteral("Splash animation could not be loaded"));
    animationView->setGeometry(AnimationImageView->rect());
    animationView->setLoopForever(true);
    animationView->show();
    animationView->play();

    activityIndicator = new ActivityIndicatorView(LoaderView, Qt::white);
    activityIndicator->setObjectName(QStringLiteral("activityIndicator"));
    activityIndicator->setGeometry((LoaderView->width() - 60) / 2, (LoaderView->height() - 60) / 2,
                                   60, 60);
    activityIndicator->startAnimating();

    QPointer<SplashVC> weakSelf(this);
    fetchAndApplyRemoteConfig(*remoteConfig, [weakSelf](bool success) {
        if (weakSelf)
            weakSelf->fetchCompleted(success);
    });
}

// The result only selects the log text: a failed fetch continues just like a successful one. The
// connection is checked from the ad's callback, so nothing moves on until the ad manager calls it.
void SplashVC::fetchCompleted(bool success) {
    Log::line(success ? QStringLiteral("Remote config fetched successfully")
                      : QStringLiteral("Error fetching remote config"));
    QPointer<SplashVC> weakSelf(this);
    AppOpenAdManagerGoogle::shared().showAppOpenAd(this, [weakSelf] {
        if (weakSelf)
            weakSelf->checkConnectivity();
    });
}

void SplashVC::checkConnectivity() {
    bool missing = false;
    // missing only adds a log line; connected alone picks the branch.
    const bool connected = connectionAvailable(services()->makeConnectivityMonitor, &missing);
    if (missing)
        Log::line(QStringLiteral("Could not create reachability monitor"));
    if (!connected) {
        if (Screen* next = storyboard()->instantiate(QStringLiteral("internetVC")))
            navigator()->push(next, true);
        return;
    }
    QPointer<SplashVC> weakSelf(this);
    // Only the connected path waits; the offline screen is pushed at once.
    Dispatch::onMainAfter(1000, [weakSelf] {
        if (weakSelf)
            weakSelf->route();
    });
}

void SplashVC::route() {
    Navigator* nav = navigator();
    if (!nav)
        return;
    // The flag is only read here. While it is false, GetStartedVC is chosen at each launch.
    const bool launchedBefore =
        services()->preferences->boolValue(PreferenceKeys::hasLaunchedBefore);
    Screen* next = storyboard()->instantiate(launchedBefore ? QStringLiteral("TabBarVC")
                                                            : QStringLiteral("GetStartedVC"));
    nav->push(next, true);
}
