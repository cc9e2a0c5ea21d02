#pragma once

#include "platform/Preferences.h"
#include "settings/RemoteSettings.h"

#include "app/FakeAds.h"
#include "app/ShellFixture.h"

#include "app/TabBarVC.h"
#include "documents/HomeVC.h"
#include "documents/ToolTile.h"
#include "platform/Alert.h"
#include "platform/DocumentCamera.h"
#include "platform/Locations.h"
#include "platform/Storyboard.h"

#include <QDir>
#include <QPainter>
#include <QPushButton>

// A document camera that hands over whatever the test scanned.
class FakeDocumentCamera : public DocumentCameraViewController {
public:
    bool isSupported() const override { return true; }
    using DocumentCameraViewController::cancel;
    using DocumentCameraViewController::failWithError;
    using DocumentCameraViewController::finishWithScan;
};

// The home screen in a phone window, as a later launch shows it, with an empty Documents
// folder and fakes for ads and connectivity.
class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Navigator::setAnimationDuration(0);
        RemoteSettings::reset();
        totalTouchCount = 0;
        InterstitialAdManager::shared().reset();
        setAdsComponent(&ads);
        registerShellScreens();
        // Reading the text of every saved page is its own test's business; elsewhere it
        // would only slow the flows down.
        Preferences::standard().setBool(PreferenceKeys::searchableDocuments, false);
        Preferences::standard().flush(); // nothing left to write while the process ends
        registerDocumentScreens();
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.json")));
        services.preferences = preferences.get();
        services.makeConnectivityMonitor = [this] { return connectivity.make(); };
        QDir(Locations::documentsFolder()).removeRecursively();
        QDir().mkpath(Locations::documentsFolder());
        QDir(Locations::photoLibraryFolder()).removeRecursively();
    }
    void TearDown() override {
        window.reset();
        setAdsComponent(nullptr);
        InterstitialAdManager::shared().reset();
        Storyboard::registerScreen(documentCameraIdentifier, [] { return nullptr; });
    }

    HomeVC* openHome() {
        window.reset();
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->show();
        nav()->setRoot(storyboard->instantiate(QStringLiteral("TabBarVC")));
        spin(10);
        return home();
    }
    Navigator* nav() const { return window->navigator(); }
    // The tab bar makes a new home screen each time it shows again; the old one goes here.
    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    HomeVC* home() const {
        auto* tabs = qobject_cast<TabBarVC*>(nav()->stack().value(0));
        return tabs ? qobject_cast<HomeVC*>(tabs->viewControllers().value(0)) : nullptr;
    }
    QString topId() const {
        const auto stack = nav()->stack();
        return stack.isEmpty() ? QString() : stack.last()->storyboardIdentifier();
    }
    template <class T> T* presented() const {
        const auto screens = nav()->presented();
        return screens.isEmpty() ? nullptr : dynamic_cast<T*>(screens.last());
    }
    static QStringList documents() {
        return QDir(Locations::documentsFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    static QString documentPath(const QString& name) {
        return QDir(Locations::documentsFolder()).filePath(name);
    }
    // A page picture of one colour.
    static QImage pagePicture(QColor colour, QSize size = {240, 320}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    QTemporaryDir dir;
    FakeAds ads;
    FakeConnectivity connectivity;
    std::unique_ptr<Preferences> preferences;
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
};
