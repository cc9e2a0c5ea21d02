/*
 * Gives each advertisement test a fresh window, server and component, and puts the shared state
 * that outlives a test back to its start. SetUp() points the advertisement managers at the
 * loopback server and records opened links instead of following them. A test then usually calls
 * adsOn(), triggers an advertisement, waits with waitForAd() and ends it with closeAd().
 * TearDown() takes the window down before the component, because screens and managers may still
 * refer to it.
 */
#pragma once

#include "AdTestServer.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

#include "ads/AdHooks.h"
#include "ads/NativeADManager.h"
#include "app/AppDelegate.h"
#include "settings/RemoteSettings.h"
#include "components/AdServerComponent.h"
#include "components/FullScreenAdScreen.h"
#include "components/Services.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Storyboard.h"

#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

// With VELUNOR_SCREENSHOTS set, the window is saved there as a PNG.
inline void adSnapshot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("VELUNOR_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A left click at `at`, pressed and released as the mouse does.
inline void clickAt(QWidget* widget, QPointF at) {
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent() delivers at once, so whatever the click handler does directly has happened when
    // clickAt() returns.
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// A phone window over a plain root screen, served by a loopback advertisement server.
class AdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Navigator::setAnimationDuration(0);
        RemoteSettings::reset();
        // The tap counter and the managers are shared by the whole program; without these resets a
        // loaded advertisement or a half-finished count would leak in from the previous test.
        totalTouchCount = 0;
        InterstitialAdManager::shared().reset();
        AppOpenAdManagerGoogle::shared().reset();
        BannerAdManager::shared().reset();
        NativeADManager::shared().reset();
        component = std::make_unique<AdServerComponent>(server.url());
        // Links go into opened and are reported as opened, so no browser starts. services.openURL
        // gets the same function, so both routes end in the same list.
        component->openLink = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        setAdsComponent(component.get());
        services.openURL = component->openLink;
        registerShellScreens();
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->show();
        root = new Screen;
        window->navigator()->setRoot(root);
    }
    void TearDown() override {
        window.reset();
        // Only a plain pointer was registered, so it is withdrawn before the fixture destroys the
        // component.
        setAdsComponent(nullptr);
        InterstitialAdManager::shared().reset();
        AppOpenAdManagerGoogle::shared().reset();
        BannerAdManager::shared().reset();
        NativeADManager::shared().reset();
    }

    // Sets where the tap counter stands and the gap it has to reach. adsOn(2, 3) makes the very
    // next paced tap due; adsOn(0, 3) makes the third one due.
    void adsOn(qint64 initialGap, qint64 gap) {
        RemoteSettings::shared().isGoogleAdsEnabled = true;
        RemoteSettings::shared().adGap = gap;
        totalTouchCount = initialGap;
    }
    Navigator* nav() const { return window->navigator(); }
    // Looked up afresh on each call, and null while no full screen advertisement is up, so tests
    // need not track its lifetime.
    FullScreenAdScreen* shownAd() const { return FullScreenAdScreen::current(nav()->host()); }
    bool waitForAd(int ms = 3000) {
        return waitUntil([this] { return shownAd() != nullptr; }, ms);
    }
    // A failed assertion here leaves only closeAd(), not the calling test. The short spin lets
    // work that the dismissal has queued run before the caller checks the result.
    void closeAd() {
        FullScreenAdScreen* ad = shownAd();
        ASSERT_NE(ad, nullptr);
        ad->closeButton()->click();
        spin(10);
    }

    // Members go in reverse order, so the server and the log outlast the component that uses the
    // server.
    AdTestServer server;
    LogCapture log;
    std::unique_ptr<AdServerComponent> component;
    QList<QUrl> opened;
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
    Screen* root = nullptr;
};
