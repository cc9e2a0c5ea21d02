/*
 * Builds the main window: a host widget for the navigator's screens, with the home indicator kept
 * above it. resizeEvent lays both out. Window events and drops are passed on through the optional
 * callbacks, each tested before it is called.
 */
#include "PhoneWindow.h"

#include "Navigator.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>

namespace {
// The home indicator is drawn above every screen and lets touches through.
class HomeIndicator : public QWidget {
public:
    explicit HomeIndicator(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        // In a strip 390 wide and 34 high the bar starts at x 128 and y 21, leaving 8 below it.
        const QRectF bar((width() - 134) / 2.0, height() - 13, 134, 5);
        p.drawRoundedRect(bar, 2.5, 2.5);
    }
};
} // namespace

PhoneWindow::PhoneWindow(Storyboard* storyboard, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PhoneWindow"));
    setWindowTitle(QStringLiteral("Velunor"));
    resize(390, 844);
    setMinimumSize(320, 568);
    host_ = new QWidget(this);
    host_->setObjectName(QStringLiteral("navigationHost"));
    navigator_ = new Navigator(host_, storyboard);
    homeIndicator_ = new HomeIndicator(this);
    setAcceptDrops(true);
}

namespace {
// Keeps the order of the drop and leaves out URLs that are not local files; a mixed drop gives
// just its local part.
QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}
} // namespace

void PhoneWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here brings no drop event.
    if (onFilesDropped && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PhoneWindow::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (!onFilesDropped || files.isEmpty())
        return;
    event->acceptProposedAction();
    onFilesDropped(files);
}

PhoneWindow::~PhoneWindow() = default;

void PhoneWindow::resizeEvent(QResizeEvent* event) {
    if (!host_)
        return;
    host_->setGeometry(rect());
    homeIndicator_->setGeometry(0, height() - 34, width(), 34);
    // Screens added to the window since the last layout could otherwise cover the indicator.
    homeIndicator_->raise();
    QWidget::resizeEvent(event);
}

void PhoneWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const bool minimized = windowState() & Qt::WindowMinimized;
        // Compares with the state before this event, so maximising a visible window does not count
        // as coming back; wasMinimized_ is updated only afterwards.
        if (wasMinimized_ && !minimized && onEnterForeground)
            onEnterForeground();
        wasMinimized_ = minimized;
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && onBecomeActive) {
        onBecomeActive();
    }
    // Null until the constructor has created the indicator.
    if (homeIndicator_)
        homeIndicator_->raise();
    QWidget::changeEvent(event);
}
