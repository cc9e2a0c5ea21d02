#pragma once

#include <QObject>
#include <QString>
#include <memory>

class PhoneWindow;
class Storyboard;
struct Services;

// Process start: switches on the keyboard manager and configures the analytics
// and remote configuration platform before any screen exists.
class AppDelegate {
public:
    bool didFinishLaunching();
    // The scene configuration name for a connecting scene.
    QString configurationForConnecting() const { return QStringLiteral("Default Configuration"); }
};

// Opens the one window with its navigation stack rooted at the splash screen
// and passes foreground entries and activations on.
class SceneDelegate : public QObject {
    Q_OBJECT
public:
    SceneDelegate(Services* services);
    ~SceneDelegate() override;

    void sceneWillConnect();
    void sceneWillEnterForeground();
    void sceneDidBecomeActive();

    PhoneWindow* window() const { return window_.get(); }
    Storyboard* storyboard() const { return storyboard_.get(); }

private:
    Services* services_;
    std::unique_ptr<Storyboard> storyboard_;
    std::unique_ptr<PhoneWindow> window_;
};

// Registers the screens of the app shell with the storyboard.
void registerShellScreens();
