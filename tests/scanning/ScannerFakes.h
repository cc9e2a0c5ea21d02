/*
 * Replaces the clipboard, link opener, sounds, camera permission and camera with in-memory
 * doubles, and puts the scanner screens in a phone window around them. ScannerTest points its
 * Services at the doubles and hands it to the Storyboard; open() then pushes a screen made from
 * there. A test feeds pictures in through the FakeCamera, which exists only once makeCameraSource
 * has been called, and reads the outcome from the doubles' public fields. A subclass runs the base
 * SetUp before its own changes and the base TearDown after them.
 */
#pragma once

#include "support/TestUtil.h"

#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/CameraAccess.h"
#include "platform/CameraSource.h"
#include "platform/Dispatch.h"
#include "platform/LinkOpener.h"
#include "platform/Navigator.h"
#include "platform/Pasteboard.h"
#include "platform/PhoneWindow.h"
#include "platform/Screen.h"
#include "platform/Storyboard.h"
#include "platform/SystemSounds.h"
#include "scanning/ScanningScreens.h"

#include <QImage>
#include <QSet>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

inline QString fixture(const QString& name) {
    return QStringLiteral(VELUNOR_TEST_FIXTURES "/") + name;
}

class FakePasteboard : public Pasteboard {
public:
    void setString(const QString& text) override {
        value = text;
        ++writes;
    }
    QString string() const override { return value; }
    // A start value that no scan produces, so a test can tell "never written" from an empty text.
    QString value = QStringLiteral("(untouched)");
    int writes = 0;
};

// Opens nothing: records what it was asked, answers what the test set.
class FakeLinkOpener : public LinkOpener {
public:
    bool canOpen(const QUrl& url) const override {
        // The real allow list comes first, so adding a scheme to `openable` cannot make a
        // forbidden link pass.
        if (!LinkOpener::isAllowed(url))
            return false;
        return openable.contains(url.scheme());
    }
    void open(const QUrl& url, std::function<void(bool)> completion) override {
        // Recorded without asking canOpen(), and percent-encoded: a space in a message body is
        // compared as %20.
        opened << url.toString(QUrl::FullyEncoded);
        // `openSucceeds` is copied now, so changing it later does not alter an answer already
        // queued.
        if (completion)
            Dispatch::onMain([completion, ok = openSucceeds] { completion(ok); });
    }
    void openFile(const QString& path) override { files << path; }
    // Handlers the desktop has; the allow list still decides what may be opened.
    QSet<QString> openable = {
        QStringLiteral("http"),        QStringLiteral("https"),        QStringLiteral("sms"),
        QStringLiteral("prefs"),       QStringLiteral("app-settings"), QStringLiteral("mailto"),
        QStringLiteral("view-source"), QStringLiteral("smb"),          QStringLiteral("file")};
    bool openSucceeds = true;
    QStringList opened;
    QStringList files;
};

class FakeSounds : public SoundPlayer {
public:
    void play(int id) override { played << id; }
    // Keeps order and repeats: one copied text gives 4095, 1103, 4095, 1103.
    QList<int> played;
};

class FakeCameraAccess : public CameraAccess {
public:
    CameraSource::Permission status() const override { return permission; }
    void request(std::function<void(bool)> answer) override {
        ++requests;
        // Answers before request() returns and leaves `permission` as it was, so status() still
        // says NotDetermined after a grant.
        answer(grant);
    }
    CameraSource::Permission permission = CameraSource::Permission::Authorized;
    bool grant = true;
    int requests = 0;
};

// A camera whose frames the test hands in.
class FakeCamera : public FrameSource {
public:
    bool start() override {
        // Counts each call, even when already running, so a restart shows as one more.
        ++starts;
        return running = true;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    bool hasTorch() const override { return true; }
    bool setTorch(bool on) override {
        if (torchFails)
            return false;
        torch = on;
        return true;
    }
    bool isTorchOn() const override { return torch; }
    // Emits even when stopped, so a test can check that late frames are ignored.
    void show(const QImage& frame) { Q_EMIT frameArrived(frame); }
    bool running = false;
    bool torch = false;
    bool torchFails = false;
    int starts = 0;
};

// A phone window with the scanner screens and fakes for everything outside.
class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Navigator::setAnimationDuration(0);
        registerScanningScreens();
        services.pasteboard = &pasteboard;
        services.linkOpener = &opener;
        services.sounds = &sounds;
        services.cameraAccess = &access;
        services.makeCameraSource = [this]() -> std::unique_ptr<FrameSource> {
            // Read at each call, so a test may change `hasCamera` after SetUp.
            if (!hasCamera)
                return nullptr;
            auto camera = std::make_unique<FakeCamera>();
            // A borrowed pointer: the caller owns the camera, and nothing here clears this when it
            // is destroyed.
            this->camera = camera.get();
            return camera;
        };
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->show();
        root = new Screen;
        nav()->setRoot(root);
    }
    // The window goes first, while the storyboard, services and doubles its screens use still
    // exist; nav() and alert() cannot be used afterwards.
    void TearDown() override { window.reset(); }

    Navigator* nav() const { return window->navigator(); }
    template <class T> T* open(const QString& id) {
        auto* screen = qobject_cast<T*>(storyboard->instantiate(id));
        nav()->push(screen, false);
        spin(10);
        return screen;
    }
    AlertController* alert() const { return nav()->currentAlert(); }
    // Shows the picture as the camera's frames until `done` holds.
    bool showUntil(const QString& picture, const std::function<bool()>& done) {
        const QImage frame(fixture(picture));
        EXPECT_FALSE(frame.isNull()) << qPrintable(picture);
        return waitUntil([&] {
            // The frame is sent again on every poll, since a busy worker may drop one; without a
            // camera only `done` is polled.
            if (camera)
                camera->show(frame);
            return done();
        });
    }

    // The doubles are declared before the services, storyboard and window, so they are destroyed
    // after them.
    FakePasteboard pasteboard;
    FakeLinkOpener opener;
    FakeSounds sounds;
    FakeCameraAccess access;
    bool hasCamera = true;
    FakeCamera* camera = nullptr;
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
    Screen* root = nullptr;
};
