#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>

struct Services;
class Navigator;
class Storyboard;

// A screen of the one navigation stack. The navigator calls the life-cycle
// methods: viewDidLoad once before the first appearance, then viewWillAppear /
// viewDidAppear and viewWillDisappear / viewDidDisappear around every change.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(QWidget* parent = nullptr);

    // Runs once the storyboard has handed over the services, before the view loads.
    virtual void awakeFromStoryboard() {}
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}

    // Runs viewDidLoad once.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return loaded_; }

    Services* services() const { return services_; }
    void setServices(Services* services) { services_ = services; }
    QString storyboardIdentifier() const { return identifier_; }
    void setStoryboardIdentifier(const QString& id) { identifier_ = id; }

    // The navigator of the stack this screen is on (or of its tab bar parent).
    Navigator* navigator() const;
    Storyboard* storyboard() const;

    // Insets of the phone's status bar and home indicator.
    QMargins safeAreaInsets() const;

    // The navigation bar is always hidden; screens still say so on appearing.
    void setNavigationBarHidden(bool hidden) { navigationBarHidden_ = hidden; }
    void setHidesBackButton(bool hides) { hidesBackButton_ = hides; }
    bool navigationBarHidden() const { return navigationBarHidden_; }

private:
    Services* services_ = nullptr;
    QString identifier_;
    bool loaded_ = false;
    bool navigationBarHidden_ = true;
    bool hidesBackButton_ = false;
};
