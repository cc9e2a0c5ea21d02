/*
 * Builds the main screen from three layers: the tab screens inside tabHost_, the floating bar
 * above them, and the scan button on top. viewDidLoad() creates the bar and starts the
 * connectivity monitor, while viewWillAppear() creates the tabs anew and shows the selected one.
 * Button taps go through runPacedAction() before they switch tabs or push the scanner.
 * selectedIndex_ outlives the tab objects, so the choice is kept when they are rebuilt.
 * layoutBar() is the one place that positions and stacks the layers after a resize.
 */
#include "TabBarVC.h"

#include "ui/Theme.h"
#include "ads/AdHooks.h"
#include "components/ConnectivityMonitor.h"
#include "components/Services.h"
#include "platform/Images.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/Storyboard.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>

// The floating bar: a gradient clipped to the outline with the notch.
class FloatingTabBar : public QWidget {
public:
    FloatingTabBar(QWidget* parent, QList<QColor> colors) : QWidget(parent), colors_(colors) {
        setObjectName(QStringLiteral("customTabBar"));
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // Needs the final size, so the bar has to be laid out before the first call. Recording the
    // width lets resizeEvent() tell when the outline is stale.
    void buildMask() {
        outline_ = TabBarVC::barOutline(width(), height());
        maskWidth_ = width();
    }

protected:
    // A width of -1 means no outline has been built yet, and the first build is left to
    // setupCustomTabBar(). Comparing widths is enough because layoutBar() keeps the height at 65.
    void resizeEvent(QResizeEvent*) override {
        // A desktop window can be resized; keep the outline matched to the bar.
        if (maskWidth_ >= 0 && maskWidth_ != width())
            buildMask();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient ends at 65, the bar height set in layoutBar().
        QLinearGradient g(0, 0, 0, 65);
        // Colours are spread evenly: three of them sit at 0, 0.5 and 1. A single colour is placed
        // at 0, which avoids dividing by zero.
        for (int i = 0; i < colors_.size(); ++i)
            g.setColorAt(colors_.size() == 1 ? 0 : double(i) / (colors_.size() - 1), colors_[i]);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(outline_);
    }

private:
    QList<QColor> colors_;
    QPainterPath outline_;
    int maskWidth_ = -1;
};

// A tab button: a tinted template image that can grow when selected.
class TabBarButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE setScale)
public:
    TabBarButton(const QString& image, QWidget* parent) : QPushButton(parent), image_(image) {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    }
    double scale() const { return scale_; }
    void setScale(double s) {
        scale_ = s;
        update();
    }
    QColor tint() const { return tint_; }
    void setTint(const QColor& c) {
        tint_ = c;
        update();
    }
    // Drives the scale property by name, so the string must match the Q_PROPERTY above. Starting
    // from the current scale lets a quick second tap continue from the size on screen instead of
    // jumping. The animation deletes itself when it stops.
    void animateScale(double target) {
        auto* anim = new QPropertyAnimation(this, "scale", this);
        anim->setDuration(200);
        anim->setStartValue(scale_);
        anim->setEndValue(target);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // At scale 1.2 the image is 33.6 wide and starts at 5.2, so it still fits the fixed 44
        // button. The tinted image stays 28 by 28 and the painter enlarges it.
        const double side = 28 * scale_;
        if (auto img = Images::tinted(image_, QSize(28, 28), tint_))
            p.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), *img);
    }

private:
    QString image_;
    QColor tint_ = Qt::gray;
    double scale_ = 1.0;
};

namespace {
// The round scan button, clipped to a circle.
class ScanButton : public QPushButton {
public:
    explicit ScanButton(QWidget* parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("scanButton"));
        setAccessibleName(QStringLiteral("Scan QR code"));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    }
    // Half the width gives a circle. layoutBar() replaces this value, for example with 60 for the
    // 120 wide button.
    double cornerRadius = 35;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        p.setClipPath(clip);
        if (auto img = Images::named(QStringLiteral("scan_icon"), size()))
            p.drawImage(QRectF(rect()), *img);
        if (isDown())
            p.fillPath(clip, QColor(0, 0, 0, 30));
    }
};
} // namespace

// Traces the outline from the lower left corner along the bottom, up the right side and back along
// the top. Corners are 30 in size. The notch is 80 wide and 22 deep: for w = 310 it runs from x =
// 195 through 155 to 115. Its two curves meet with a level tangent, so the lowest point has no
// kink. The width must be at least 140 to hold both corners and the notch.
QPainterPath TabBarVC::barOutline(double w, double h) {
    QPainterPath path;
    path.moveTo(0, h - 30);
    path.quadTo(0, h, 30, h);
    path.lineTo(w - 30, h);
    path.quadTo(w, h, w, h - 30);
    path.lineTo(w, 30);
    path.quadTo(w, 0, w - 30, 0);
    path.lineTo(w / 2 + 40, 0);
    path.quadTo(w / 2 + 20, 22, w / 2, 22);
    path.quadTo(w / 2 - 20, 22, w / 2 - 40, 0);
    path.lineTo(30, 0);
    path.quadTo(0, 0, 0, 30);
    path.closeSubpath();
    return path;
}

TabBarVC::TabBarVC() {
    gradientColors = {QColor(QStringLiteral("#FFFFFF")), QColor(QStringLiteral("#FFFFFF"))};
    tabHost_ = new QWidget(this);
    tabHost_->setObjectName(QStringLiteral("tabHost"));
    auto* scan = new ScanButton(this);
    scan->cornerRadius = 35;
    scan->setGeometry(0, 0, 0, 0);
    scanButton = scan;
}

// The monitor is a member and is destroyed after this body. Disconnecting first keeps a signal
// sent during its teardown from reaching a half-destroyed screen.
TabBarVC::~TabBarVC() {
    if (reachability) {
        reachability->stopNotifier();
        disconnect(reachability.get(), nullptr, this, nullptr);
    }
}

void TabBarVC::awakeFromStoryboard() {
    if (services() && services()->makeConnectivityMonitor)
        reachability = services()->makeConnectivityMonitor();
}

void TabBarVC::viewDidLoad() {
    setupCustomTabBar();
    setupReachability();
}

void TabBarVC::setupCustomTabBar() {
    customTabBar = new FloatingTabBar(this, gradientColors);
    // The first layout gives the bar its width, which buildMask() and the button positions below
    // depend on. The buttons do not exist yet, so layoutBar() skips them.
    layoutBar();
    customTabBar->buildMask();
    auto* shadow = new QGraphicsDropShadowEffect(customTabBar);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(12);
    customTabBar->setGraphicsEffect(shadow);
    customTabBar->show();

    const int w = customTabBar->width();
    auto* home = new TabBarButton(QStringLiteral("home"), customTabBar);
    homeButton = home;
    homeButton->setObjectName(QStringLiteral("homeButton"));
    homeButton->setAccessibleName(QStringLiteral("Home"));
    // The button is 44 square, so subtracting 22 centres it on 20% of the bar width: for 310 the
    // centre is 62 and the left edge 40.
    homeButton->move(int(w * 0.2) - 22, 30 - 22);
    auto* settings = new TabBarButton(QStringLiteral("SettingTab"), customTabBar);
    settingsButton = settings;
    settingsButton->setObjectName(QStringLiteral("settingsButton"));
    // The second tab is the ID-photo screen: the button is named after where it goes.
    settingsButton->setAccessibleName(QStringLiteral("ID Photo"));
    settingsButton->move(int(w * 0.8) - 22, 30 - 22);
    applySelectionStyle(0);
    connect(homeButton, &QPushButton::clicked, this, [this] { homeButtonTapped(); });
    connect(settingsButton, &QPushButton::clicked, this, [this] { settingsButtonTapped(); });

    connect(scanButton, &QPushButton::clicked, this, [this] { scanButtonTapped(); });
    scanButton->raise();
    layoutBar();
}

void TabBarVC::setupReachability() {
    if (!reachability) {
        Log::line(QStringLiteral("Could not start reachability notifier"));
        return;
    }
    // Connected before the notifier starts, so that a change reported during the start is not
    // missed.
    connect(reachability.get(), &ConnectivityMonitor::reachabilityChanged, this,
            &TabBarVC::reachabilityChanged);
    if (!reachability->startNotifier())
        Log::line(QStringLiteral("Could not start reachability notifier"));
}

// Also runs before the bar exists, when only the tabs are sized. On a 390 by 844 screen with a
// bottom inset of 34, the bar is 310 wide at y = 725, and the scan button covers y = 645 to 765,
// reaching 40 into the bar.
void TabBarVC::layoutBar() {
    tabHost_->setGeometry(rect());
    for (Screen* tab : tabs_)
        tab->setGeometry(tabHost_->rect());
    if (!customTabBar)
        return;
    const int bottom = safeAreaInsets().bottom();
    const int barWidth = std::max(0, width() - 80);
    customTabBar->setGeometry(40, height() - 85 - bottom, barWidth, 65);
    // Both buttons are created together in setupCustomTabBar(), so testing one covers both.
    if (homeButton) {
        homeButton->move(int(barWidth * 0.2) - 22, 30 - 22);
        settingsButton->move(int(barWidth * 0.8) - 22, 30 - 22);
    }
    scanButton->setGeometry((width() - 120) / 2, customTabBar->y() - 80, 120, 120);
    // The cast relies on scanButton still being the ScanButton made in the constructor.
    static_cast<ScanButton*>(scanButton)->cornerRadius = scanButton->width() / 2.0;
    customTabBar->raise();
    scanButton->raise();
}

void TabBarVC::resizeEvent(QResizeEvent* event) {
    layoutBar();
    Screen::resizeEvent(event);
}

// Changes only the look of the buttons. The visible tab is switched by setSelectedIndex(), so the
// tap handlers call both.
void TabBarVC::applySelectionStyle(int index) {
    if (!homeButton)
        return;
    auto* home = static_cast<TabBarButton*>(homeButton);
    auto* settings = static_cast<TabBarButton*>(settingsButton);
    home->setTint(index == 0 ? Qt::black : Qt::gray);
    settings->setTint(index == 1 ? Qt::black : Qt::gray);
    home->animateScale(index == 0 ? 1.2 : 1.0);
    settings->animateScale(index == 1 ? 1.2 : 1.0);
}

void TabBarVC::rebuildTabs() {
    // deleteLater() keeps the old screens alive until control returns to the event loop, so one
    // whose code is still running is not destroyed under it.
    for (Screen* old : tabs_)
        old->deleteLater();
    tabs_.clear();
    for (const QString& id : {QStringLiteral("HomeVC"), QStringLiteral("photoReSize")}) {
        if (Screen* tab = storyboard()->instantiate(id)) {
            tab->setParent(tabHost_);
            tab->setGeometry(tabHost_->rect());
            tab->hide();
            tabs_ << tab;
        }
    }
    // Falls back to the first tab if fewer screens were created than the old selection needs.
    if (selectedIndex_ >= tabs_.size())
        selectedIndex_ = 0;
}

// An index outside the list is ignored and the selection stays as it was. The old tab goes through
// its whole disappearance before the new one appears. Selecting the tab already on screen triggers
// no callbacks.
void TabBarVC::setSelectedIndex(int index) {
    if (index < 0 || index >= tabs_.size())
        return;
    Screen* previous = selectedIndex_ < tabs_.size() ? tabs_[selectedIndex_] : nullptr;
    Screen* next = tabs_[index];
    selectedIndex_ = index;
    if (previous && previous != next && previous->isVisible()) {
        previous->viewWillDisappear();
        previous->hide();
        previous->viewDidDisappear();
    }
    // Freshly rebuilt tabs are hidden, so they pass this test even when the index has not changed.
    if (!next->isVisible()) {
        next->loadViewIfNeeded();
        next->viewWillAppear();
        next->show();
        next->viewDidAppear();
    }
    if (customTabBar)
        customTabBar->raise();
    scanButton->raise();
}

void TabBarVC::viewWillAppear() {
    rebuildTabs();
    setSelectedIndex(selectedIndex_);
    setHidesBackButton(true);
    setNavigationBarHidden(true);
}

// Passes the event on to the current tab, which is neither hidden nor deselected here.
void TabBarVC::viewWillDisappear() {
    if (selectedIndex_ < tabs_.size())
        tabs_[selectedIndex_]->viewWillDisappear();
}

void TabBarVC::scanButtonTapped() {
    QPointer<TabBarVC> weakSelf(this);
    runPacedAction([weakSelf] {
        if (!weakSelf)
            return;
        if (Screen* scanner = weakSelf->storyboard()->instantiate(QStringLiteral("QRScanner")))
            weakSelf->navigator()->push(scanner, true);
    });
}

void TabBarVC::homeButtonTapped() {
    QPointer<TabBarVC> weakSelf(this);
    runPacedAction([weakSelf] {
        if (!weakSelf)
            return;
        weakSelf->setSelectedIndex(0);
        weakSelf->applySelectionStyle(0);
    });
}

void TabBarVC::settingsButtonTapped() {
    QPointer<TabBarVC> weakSelf(this);
    runPacedAction([weakSelf] {
        if (!weakSelf)
            return;
        weakSelf->setSelectedIndex(1);
        weakSelf->applySelectionStyle(1);
    });
}

// Reacts only to a lost connection; a restored one changes nothing here. The cast yields null for
// any sender that is not a monitor.
void TabBarVC::reachabilityChanged(QObject* note) {
    auto* monitor = qobject_cast<ConnectivityMonitor*>(note);
    if (!monitor)
        return;
    if (!monitor->isConnected()) {
        if (Screen* offline = storyboard()->instantiate(QStringLiteral("internetVC")))
            navigator()->push(offline, true);
    }
}

#include "TabBarVC.moc"
