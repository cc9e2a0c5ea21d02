#pragma once

#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestUtil.h"

#include "ads/AdHooks.h"
#include "app/AppDelegate.h"
#include "settings/RemoteSettings.h"
#include "components/AdsComponent.h"
#include "components/ConnectivityMonitor.h"
#include "components/RemoteConfigClient.h"
#include "components/Services.h"
#include "documents/DocumentScreens.h"
#include "idphoto/IdPhotoScreens.h"
#include "signatures/SignatureScreens.h"
#include "platform/ImagePicker.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Preferences.h"
#include "platform/Screen.h"
#include "scanning/ScanningScreens.h"
#include "support/BlankCamera.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

// With VELUNOR_SCREENSHOTS set, a step of a flow is saved there as a PNG.
inline void snapshot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("VELUNOR_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    spin(400);
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Connectivity under the test's control: every monitor made from it answers
// the same state and notifies when the test changes it.
class FakeConnectivity {
public:
    class Monitor : public ConnectivityMonitor {
    public:
        explicit Monitor(FakeConnectivity* owner) : owner_(owner) {}
        bool isConnected() const override { return owner_->connected; }
        bool startNotifier() override {
            started_ = true;
            return owner_->canStart;
        }
        void stopNotifier() override { started_ = false; }
        void notify() {
            if (started_)
                Q_EMIT reachabilityChanged(this);
        }

    private:
        FakeConnectivity* owner_;
        bool started_ = false;
    };

    bool connected = true;
    bool canStart = true;
    std::vector<QPointer<Monitor>> made;

    std::unique_ptr<ConnectivityMonitor> make() {
        auto monitor = std::make_unique<Monitor>(this);
        made.push_back(monitor.get());
        return monitor;
    }
    void set(bool on) {
        connected = on;
        for (auto& m : made)
            if (m)
                m->notify();
    }
};

// A photo picker whose user always cancels (the desktop's opens a file dialog).
class CancellingImagePicker : public ImagePicker {
public:
    bool isSourceAvailable(Source) const override { return true; }
    void present(Navigator*, Source, Completion done) override { done(std::nullopt); }
};

// Starts the app as the process does (shell and home screens), with fakes for the network.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Navigator::setAnimationDuration(0);
        RemoteSettings::reset();
        totalTouchCount = 0;
        InterstitialAdManager::shared().reset();
        AppOpenAdManagerGoogle::shared().reset();
        setAdsComponent(nullptr);
        // Reading the text of every saved page is its own test's business; elsewhere it
        // would only slow the flows down.
        Preferences::standard().setBool(PreferenceKeys::searchableDocuments, false);
        Preferences::standard().flush(); // nothing left to write while the process ends
        prefsPath = home.filePath(QStringLiteral("preferences.json"));
        preferences = std::make_unique<Preferences>(prefsPath);
        registerShellScreens();
        registerDocumentScreens();
        registerSignatureScreens();
        registerIdPhotoScreens();
        registerScanningScreens();
    }
    void TearDown() override {
        scene.reset();
        config.reset();
    }

    void launch(const QUrl& configAddress) {
        config = std::make_unique<RemoteConfigClient>(configAddress);
        if (configLimits)
            config->setLimits(*configLimits);
        services.preferences = preferences.get();
        services.remoteConfig = config.get();
        services.makeConnectivityMonitor = [this] { return connectivity.make(); };
        services.imagePicker = &imagePicker;
        services.makeCameraSource = &BlankCamera::make;
        scene = std::make_unique<SceneDelegate>(&services);
        AppDelegate().didFinishLaunching();
        scene->sceneWillConnect();
        scene->sceneWillEnterForeground();
        scene->sceneDidBecomeActive();
    }
    // Restarts the process state: a new store over the same file, fresh remote values.
    void relaunch(const QUrl& configAddress) {
        scene.reset();
        preferences = std::make_unique<Preferences>(prefsPath);
        RemoteSettings::reset();
        totalTouchCount = 0;
        launch(configAddress);
    }

    Navigator* nav() const { return scene->window()->navigator(); }
    QStringList stackIds() const {
        QStringList ids;
        for (Screen* s : nav()->stack())
            ids << s->storyboardIdentifier();
        return ids;
    }
    QString topId() const {
        const auto stack = nav()->stack();
        return stack.isEmpty() ? QString() : stack.last()->storyboardIdentifier();
    }
    bool waitForTop(const QString& id, int ms = 4000) {
        return waitUntil([&] { return topId() == id; }, ms);
    }
    template <class T> T* top() const { return qobject_cast<T*>(nav()->stack().last()); }

    QTemporaryDir home;
    QString prefsPath;
    LogCapture log;
    LoopbackHttpServer server;
    FakeConnectivity connectivity;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<RemoteConfigClient> config;
    std::optional<RemoteRead::Limits> configLimits; // the client's own when none
    CancellingImagePicker imagePicker;
    Services services;
    std::unique_ptr<SceneDelegate> scene;
};
