/*
 * Gives the signature tests a phone window running over a private home folder and preference file.
 * SetUp points VELUNOR_HOME at a temporary folder before the rest is built, resets the shared ad
 * and settings state, then chains preferences, services, storyboard and window, each reaching the
 * next by raw pointer. Tests push screens by identifier, answer alerts through the window's
 * navigator and read results back from Documents, the preferences or the recording share sheet.
 * TearDown takes the window down before it restores the environment.
 */
#pragma once

#include "support/LogCapture.h"
#include "support/TestUtil.h"

#include "ads/AdHooks.h"
#include "settings/RemoteSettings.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/Locations.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/PhotoLibrary.h"
#include "platform/Preferences.h"
#include "platform/Screen.h"
#include "platform/ShareSheet.h"
#include "platform/Storyboard.h"
#include "signatures/SignatureModel.h"
#include "signatures/SignatureScreens.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// With VELUNOR_SCREENSHOTS set, a step of a flow is saved there as a PNG.
inline void snapshot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("VELUNOR_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    spin(300);
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A share sheet that records what it was handed (a file's bytes as they were then).
class RecordingShareSheet : public ShareSheet {
public:
    struct Shown {
        ShareItem item;
        QByteArray fileBytes;
    };
    std::vector<Shown> shown;

    void present(Navigator*, QWidget*, const ShareItem& item,
                 std::function<void()> appeared) override {
        Shown entry{item, {}};
        QFile file(item.filePath);
        // Empty bytes stand both for an item that is not a file and for a file that could not be
        // opened.
        if (item.isFile() && file.open(QIODevice::ReadOnly))
            entry.fileBytes = file.readAll();
        shown.push_back(entry);
        // Called after the entry is stored and before present returns, so a callback can already
        // find it in shown.
        if (appeared)
            appeared();
    }
};

// A window with its navigation stack, a private home folder (Documents, temporary folder)
// and a private preference store; advertising off.
class SignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("VELUNOR_HOME");
        qputenv("VELUNOR_HOME", home.path().toUtf8());
        Navigator::setAnimationDuration(0);
        RemoteSettings::reset();
        InterstitialAdManager::shared().reset();
        setAdsComponent(nullptr);
        registerSignatureScreens();
        preferences = std::make_unique<Preferences>(home.filePath(QStringLiteral("prefs.json")));
        services.preferences = preferences.get();
        services.shareSheet = &sheet;
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->show();
        // A plain screen at the bottom makes the stack one deep before a test pushes its own,
        // which is what tests compare against after a pop.
        nav()->setRoot(new Screen());
    }
    void TearDown() override {
        // The window goes while the storyboard, services and preferences it was built on still
        // exist. Deletions it deferred are then delivered by hand, since no event loop runs here
        // to do it.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qputenv("VELUNOR_HOME", savedHome);
    }

    Navigator* nav() const { return window->navigator(); }
    // Pushes nothing and returns null when the storyboard's screen is not a T.
    template <class T> T* push(const QString& identifier) {
        auto* screen = qobject_cast<T*>(storyboard->instantiate(identifier));
        if (screen) {
            nav()->push(screen, false);
            nav()->finishTransition();
        }
        return screen;
    }
    QString documents() const { return Locations::ensure(Locations::documentsFolder()); }
    QString documentFile(const QString& name) const { return QDir(documents()).filePath(name); }
    QStringList documentNames() const {
        return QDir(documents()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // A small transparent PNG in the Documents folder.
    QByteArray writePicture(const QString& name, QColor colour = Qt::red) {
        QImage picture(30, 12, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int x = 2; x < 28; ++x)
            picture.setPixelColor(x, 6, colour);
        picture.save(documentFile(name), "PNG");
        QFile file(documentFile(name));
        file.open(QIODevice::ReadOnly);
        // Read back from disk so callers can compare encoded bytes, not pixels.
        return file.readAll();
    }
    static QDateTime at(qint64 secondsSince2001) {
        // at(100) is 00:01:40 UTC on 1 January 2001; a negative count such as at(-5) falls in the
        // last seconds of 2000.
        return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(secondsSince2001);
    }
    // Presses `title` on the alert shown now; false when none is shown.
    bool answerAlert(const QString& title) {
        AlertController* alert = nav()->currentAlert();
        return alert && alert->tapAction(title);
    }

    // Members are destroyed in reverse order, so the folder outlives the preferences stored in it.
    QTemporaryDir home;
    QByteArray savedHome;
    RecordingShareSheet sheet;
    std::unique_ptr<Preferences> preferences;
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
};
