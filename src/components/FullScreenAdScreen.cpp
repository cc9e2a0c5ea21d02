/*
 * Shows a picture advertisement over a whole window. present finds the navigator above the given
 * widget, refuses when there is none or when an advertisement is already visible, and otherwise
 * lays a new screen over the navigator's host. That screen follows the host's size through an
 * event filter. The close button and Escape take the same path: onClose runs once, hides the
 * screen, schedules its deletion and then calls dismissed.
 */
#include "FullScreenAdScreen.h"

#include "platform/Images.h"
#include "platform/Navigator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

FullScreenAdScreen::FullScreenAdScreen(Kind kind, QImage picture, std::function<void()> open)
    : kind_(kind), picture_(std::move(picture)), open_(std::move(open)) {
    setObjectName(kind == Kind::Interstitial ? QStringLiteral("InterstitialAd")
                                             : QStringLiteral("AppOpenAd"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("closeAdBtn"));
    close_->setCursor(Qt::PointingHandCursor);
    if (kind == Kind::Interstitial) {
        close_->setAccessibleName(QStringLiteral("Close advertisement"));
        close_->setIcon(Images::icon(QStringLiteral("xmark"), QSize(18, 18), QColor(Qt::white)));
        close_->setIconSize(QSize(18, 18));
        close_->setFixedSize(36, 36);
        close_->setStyleSheet(QStringLiteral(
            "QPushButton { background: rgba(0,0,0,150); border: none; border-radius: 18px; }"
            "QPushButton:pressed { background: rgba(0,0,0,200); }"));
    } else {
        close_->setText(QStringLiteral("Continue to app"));
        close_->setAccessibleName(QStringLiteral("Continue to app"));
        close_->setIcon(
            Images::icon(QStringLiteral("chevron.right"), QSize(14, 14), QColor(Qt::white)));
        // Right-to-left layout puts the icon after the text, so the arrow stands at the end of the
        // label.
        close_->setLayoutDirection(Qt::RightToLeft);
        close_->setFixedSize(170, 36);
        close_->setStyleSheet(
            QStringLiteral("QPushButton { background: rgba(0,0,0,150); color: white; border: none;"
                           " border-radius: 18px; font-size: 14px; font-weight: 600; }"
                           "QPushButton:pressed { background: rgba(0,0,0,200); }"));
    }
    connect(close_, &QPushButton::clicked, this, [this] {
        // Emptying onClose before the call makes a second click do nothing, and the local copy
        // keeps the callback alive until it returns.
        if (auto done = std::exchange(onClose, nullptr))
            done();
    });
    setCursor(Qt::PointingHandCursor);
}

void FullScreenAdScreen::resizeEvent(QResizeEvent* event) {
    const QMargins safe = safeAreaInsets();
    const int top = safe.top() + 8;
    close_->move(width() - close_->width() - 14, top);
    Screen::resizeEvent(event);
}

// Serves both drawing and hit testing, so the bands beside the picture do not react to a tap. A
// 1000 by 500 picture in a 400 by 800 window becomes 400 by 200, placed at y 300.
QRectF FullScreenAdScreen::pictureRect() const {
    if (picture_.isNull())
        return {};
    // The whole picture, as large as the window allows.
    const QSizeF fitted = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                  fitted.height());
}

void FullScreenAdScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x11, 0x18));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (!picture_.isNull())
        p.drawImage(pictureRect(), picture_);
    // The badge that says this is an advertisement.
    const QRectF badge(14, safeAreaInsets().top() + 14, 30, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF5, 0xB7, 0x00));
    p.drawRoundedRect(badge, 4, 4);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x10, 0x11, 0x18));
    p.drawText(badge, Qt::AlignCenter, QStringLiteral("Ad"));
}

void FullScreenAdScreen::mousePressEvent(QMouseEvent* event) {
    // Nothing under the advertisement takes a touch while it shows.
    event->accept();
}

void FullScreenAdScreen::mouseReleaseEvent(QMouseEvent* event) {
    // Opening does not close the advertisement here. Without a picture the rectangle is empty and
    // contains no point, so open_ is not called.
    if (open_ && pictureRect().contains(event->position()))
        open_();
    Screen::mouseReleaseEvent(event);
}

// Failure is reported before this returns; dismissed comes later, when the user closes the screen.
// Both callbacks are called without a test for empty, so both must be set.
void PresentedFullScreenAd::present(QWidget* root, std::function<void()> dismissed,
                                    std::function<void(QString)> failedToPresent) {
    Screen* screen = nullptr;
    // Climbs from root itself through its parents to the nearest Screen. A null root skips the
    // loop and ends in the first failure below.
    for (QWidget* w = root; w && !screen; w = w->parentWidget())
        screen = qobject_cast<Screen*>(w);
    Navigator* navigator = screen ? screen->navigator() : nullptr;
    if (!navigator) {
        failedToPresent(QStringLiteral("There is no window to show the advertisement in"));
        return;
    }
    QWidget* host = navigator->host();
    if (FullScreenAdScreen::current(host)) {
        failedToPresent(QStringLiteral("Another advertisement is already on screen"));
        return;
    }
    // Laid over the whole window rather than presented on the stack: the screens
    // under it neither disappear nor appear again, so a tab bar keeps its tabs and a
    // tapped action waiting for the advertisement keeps its screen.
    auto* adScreen = new FullScreenAdScreen(kind_, picture_, open_);
    adScreen->setParent(host);
    adScreen->setGeometry(host->rect());
    // A child widget outside a layout is not resized with its parent, so the screen watches the
    // host's events. Qt drops the filter when the screen is destroyed.
    host->installEventFilter(adScreen);
    QPointer<FullScreenAdScreen> shown(adScreen);
    adScreen->onClose = [shown, dismissed = std::move(dismissed)] {
        if (shown) {
            // Hidden first, because current counts only visible advertisements: dismissed may then
            // present another at once. Deletion waits for the event loop, since this runs inside
            // the close button's own click signal.
            shown->hide();
            shown->deleteLater();
        }
        dismissed();
    };
    adScreen->show();
    adScreen->raise();
    // Escape reaches keyPressEvent only while this screen has the keyboard focus.
    adScreen->setFocus();
}

FullScreenAdScreen* FullScreenAdScreen::current(QWidget* host) {
    if (!host)
        return nullptr;
    // present makes the screen a direct child of the host, so deeper levels need no search. The
    // visibility test passes over closed ones still waiting for deletion.
    for (auto* ad : host->findChildren<FullScreenAdScreen*>(Qt::FindDirectChildrenOnly))
        if (ad->isVisible())
            return ad;
    return nullptr;
}

bool FullScreenAdScreen::eventFilter(QObject* watched, QEvent* event) {
    // The new geometry leads to resizeEvent, which puts the close button back in its corner.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return Screen::eventFilter(watched, event);
}

// Going through click() rather than calling onClose directly keeps the run-once rule in one place.
void FullScreenAdScreen::keyPressEvent(QKeyEvent* event) {
    // Escape closes it, as the close button does.
    if (event->key() == Qt::Key_Escape)
        close_->click();
    else
        Screen::keyPressEvent(event);
}
