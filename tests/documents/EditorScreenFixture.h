/*
 * Gives each test its own storyboard, window and navigation stack, and helpers to drive them.
 * SetUp builds the chain from services to storyboard to window to root screen; nav() reaches the
 * navigator through the window, and push, alert, top and settle all go through nav(). They
 * therefore work only between SetUp and TearDown.
 */
#pragma once

#include "support/TestUtil.h"

#include "components/Services.h"
#include "documents/DocumentScreens.h"
#include "signatures/SignatureScreens.h"
#include "platform/Alert.h"
#include "platform/Locations.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Screen.h"
#include "platform/Storyboard.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

// With VELUNOR_SCREENSHOTS set, the window is saved there as a PNG.
inline void documentSnapshot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("VELUNOR_SCREENSHOTS");
    // An unset or empty variable returns before the 300 ms wait, so ordinary runs are not slowed.
    if (dir.isEmpty())
        return;
    spin(300);
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A phone window over a plain root screen, with the documents screens registered and
// transitions immediate.
class DocumentScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Navigator::setAnimationDuration(0);
        registerDocumentScreens();
        registerSignatureScreens();
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->show();
        root = new Screen();
        nav()->setRoot(root);
        spin(5);
    }
    void TearDown() override { window.reset(); }

    Navigator* nav() const { return window->navigator(); }
    template <class T> T* push(const QString& identifier) {
        Screen* screen = storyboard->instantiate(identifier);
        auto* typed = qobject_cast<T*>(screen);
        // A screen of another type is never pushed, so the stack stays as it was.
        if (!typed)
            return nullptr;
        nav()->push(screen, false);
        nav()->finishTransition();
        spin(5);
        return typed;
    }
    // The Documents folder, emptied of what an earlier test left in it.
    static QString emptyDocuments() {
        // removeRecursively deletes the folder itself too, hence the second ensure.
        QDir(Locations::ensure(Locations::documentsFolder())).removeRecursively();
        return Locations::ensure(Locations::documentsFolder());
    }
    AlertController* alert() const { return nav()->currentAlert(); }
    Screen* top() const { return nav()->stack().isEmpty() ? nullptr : nav()->stack().last(); }
    void settle() {
        nav()->finishTransition();
        // Events handled here may start another transition, which the second finishTransition
        // completes.
        spin(10);
        nav()->finishTransition();
    }

    // Members are destroyed in reverse order, so the storyboard goes before the services it points
    // to.
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
    Screen* root = nullptr;
};
