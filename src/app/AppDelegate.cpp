/*
 * Starts the app and wires its one window to the rest. sceneWillConnect builds the storyboard,
 * then the window on top of it, installs the callbacks and the settings handler, and finally makes
 * the splash screen the navigator's root. After that the window's callbacks lead to the app-open
 * ad and the tracking request. Screens are created by name, so the names have to be registered
 * before sceneWillConnect runs.
 */
#include "AppDelegate.h"

#include "GetStartedVC.h"
#include "PlaceholderScreens.h"
#include "SettingVC.h"
#include "SplashVC.h"
#include "TabBarVC.h"
#include "ads/AdHooks.h"
#include "components/DesktopServices.h"
#include "internetVC.h"
#include "platform/Dispatch.h"
#include "platform/LinkOpener.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Storyboard.h"

bool AppDelegate::didFinishLaunching() {
    KeyboardManager::setEnabled(true);
    KeyboardManager::setToolbarEnabled(true);
    AnalyticsPlatform::configure();
    return true;
}

void registerShellScreens() {
    registerScreenClass<SplashVC>(QStringLiteral("SplashVC"));
    registerScreenClass<GetStartedVC>(QStringLiteral("GetStartedVC"));
    registerScreenClass<internetVC>(QStringLiteral("internetVC"));
    registerScreenClass<TabBarVC>(QStringLiteral("TabBarVC"));
    registerScreenClass<SettingVC>(QStringLiteral("SettingVC"));
    // Runs last: it skips identifiers that already have a screen, so the real screens above win.
    registerPlaceholderScreens();
}

SceneDelegate::SceneDelegate(Services* services) : services_(services) {}

SceneDelegate::~SceneDelegate() {
    // The handler captures this object but is held by a shared opener, so it must go before the
    // storyboard and window do.
    DesktopLinkOpener::shared().setApplicationSettingsHandler(nullptr);
}

void SceneDelegate::sceneWillConnect() {
    storyboard_ = std::make_unique<Storyboard>(QStringLiteral("Main"), services_);
    // The window gets a bare pointer to the storyboard. storyboard_ is declared before window_, so
    // on destruction the window goes first.
    window_ = std::make_unique<PhoneWindow>(storyboard_.get());
    window_->onEnterForeground = [this] { sceneWillEnterForeground(); };
    window_->onBecomeActive = [this] { sceneDidBecomeActive(); };
    // The app's page in the settings is its own settings screen, on top of whatever shows.
    DesktopLinkOpener::shared().setApplicationSettingsHandler([this] {
        Screen* settings = storyboard_->instantiate(QStringLiteral("SettingVC"));
        if (!settings)
            return false;
        window_->navigator()->push(settings, true);
        return true;
    });
    Screen* splash = storyboard_->instantiate(QStringLiteral("SplashVC"));
    window_->show();
    window_->navigator()->setRoot(splash);
}

void SceneDelegate::sceneWillEnterForeground() {
    // A new, empty screen is the fallback presenter; the window's root is used when there is one.
    auto* presenter = new Screen();
    // Deletion waits for the event loop, so the presenter stays valid during the call below.
    presenter->deleteLater();
    AppOpenAdManagerGoogle::shared().showAppOpenAd(presenter, [] {});
}

void SceneDelegate::sceneDidBecomeActive() {
    Dispatch::onMain([] { TrackingAuthorization::request(); });
}
