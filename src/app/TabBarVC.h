#pragma once

#include "platform/Screen.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <memory>

class ConnectivityMonitor;
class FloatingTabBar;
class QPushButton;

// The main screen: two tabs (home and ID photo) under a floating bar with a
// large central scan button. It watches connectivity while it exists.
class TabBarVC : public Screen {
    Q_OBJECT
public:
    TabBarVC();
    ~TabBarVC() override;

    void awakeFromStoryboard() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

    void scanButtonTapped();
    void homeButtonTapped();
    void settingsButtonTapped();
    void reachabilityChanged(QObject* note);

    QList<Screen*> viewControllers() const { return tabs_; }
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    // The outline of the floating bar (rounded corners, notch under the scan button).
    static QPainterPath barOutline(double w, double h);

    QWidget* optionsView = nullptr;
    QList<QColor> gradientColors;
    double horizontalPadding = 40.0;
    FloatingTabBar* customTabBar = nullptr;
    QPushButton* centerButton = nullptr;
    QPushButton* scanButton = nullptr;
    double curveHeight = 15.0;
    std::unique_ptr<ConnectivityMonitor> reachability;
    QPushButton* homeButton = nullptr;
    QPushButton* settingsButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupCustomTabBar();
    void setupReachability();
    void layoutBar();
    void applySelectionStyle(int index);
    void rebuildTabs();

    QWidget* tabHost_;
    QList<Screen*> tabs_;
    int selectedIndex_ = 0;
};
