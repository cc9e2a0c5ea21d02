/*
 * Keeps one picture point, centre_, under the middle of a fixed on-screen square, with a zoom
 * factor beside it; painting and cropping both derive from these two, so the cut matches the view.
 * Drags, wheel, pinches, keys and round buttons go through pan() and zoomBy(), which clamp the
 * state and repaint. layoutFrame() must size the square before clampOffset() runs, because the
 * scale depends on it. choose() and cancel() end in finish(), which closes the view and hands the
 * result to done.
 */
#include "SquareCropView.h"
#include "platform/TextLabel.h"

#include "platform/Navigator.h"
#include "ui/Theme.h"

#include <QGestureEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

QPushButton* barButton(const QString& title, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(44);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: transparent; border: none; font-size: 17px;"
        " font-weight: 600; padding: 0 12px; }"
        "QPushButton:pressed { color: #C9CBFF; }"));
    return button;
}

QPushButton* roundButton(const QString& title, const QString& name, const QString& accessible,
                         QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    button->setToolTip(accessible);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(44, 44);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,40); border: none;"
                       " border-radius: 22px; font-size: 24px; font-weight: 600; }"
                       "QPushButton:pressed { background: rgba(255,255,255,80); }"));
    return button;
}

} // namespace

SquareCropView::SquareCropView(Navigator* navigator, QImage picture, QRect start)
    : QWidget(navigator->host()), navigator_(navigator), picture_(std::move(picture)) {
    setObjectName(QStringLiteral("SquareCropView"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    picture_.setDevicePixelRatio(1.0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 47, 8, 34);
    auto* title = newLabel(QStringLiteral("Move and Scale"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Theme::font(17, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(title);
    column->addStretch(1);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addStretch(1);
    zoomOut_ = roundButton(QStringLiteral("−"), QStringLiteral("zoomOut"),
                           QStringLiteral("Zoom out"), this);
    zoomIn_ =
        roundButton(QStringLiteral("+"), QStringLiteral("zoomIn"), QStringLiteral("Zoom in"), this);
    connect(zoomOut_, &QPushButton::clicked, this, [this] { zoomBy(1 / 1.25); });
    connect(zoomIn_, &QPushButton::clicked, this, [this] { zoomBy(1.25); });
    zoomRow->addWidget(zoomOut_);
    zoomRow->addSpacing(24);
    zoomRow->addWidget(zoomIn_);
    zoomRow->addStretch(1);
    column->addLayout(zoomRow);
    column->addSpacing(16);
    auto* bar = new QHBoxLayout;
    cancel_ = barButton(QStringLiteral("Cancel"), QStringLiteral("cropCancel"), this);
    choose_ = barButton(QStringLiteral("Choose"), QStringLiteral("cropChoose"), this);
    connect(cancel_, &QPushButton::clicked, this, &SquareCropView::cancel);
    connect(choose_, &QPushButton::clicked, this, &SquareCropView::choose);
    bar->addWidget(cancel_);
    bar->addStretch(1);
    bar->addWidget(choose_);
    column->addLayout(bar);

    // The size has to be set first: layoutFrame() works from width() and height(), and the resize
    // event is held back until the view is shown.
    setGeometry(navigator->host()->rect());
    layoutFrame();
    // Start from the given square: its centre, and the zoom that shows just that square.
    const QRect startSquare = start.isValid() ? start.intersected(picture_.rect()) : QRect();
    const int most = std::min(picture_.width(), picture_.height());
    if (!startSquare.isEmpty() && most > 0) {
        centre_ = QRectF(startSquare).center();
        // The shorter side of the part inside the picture sets the zoom. In a 4000 × 3000 picture
        // a 1500-pixel square gives 3000 / 1500 = 2, while a 200-pixel one gives 15 and is held at
        // 6.
        zoom_ = std::clamp(double(most) /
                               std::max(1, std::min(startSquare.width(), startSquare.height())),
                           1.0, kMaxZoom);
    } else {
        centre_ = QRectF(picture_.rect()).center();
    }
    clampOffset();
    navigator->host()->installEventFilter(this);
    show();
    raise();
    setFocus();
}

// A finished view can remain the host's child until its deferred deletion runs, so it is skipped.
// Null means that no open one exists.
SquareCropView* SquareCropView::current(Navigator* navigator) {
    if (!navigator || !navigator->host())
        return nullptr;
    for (auto* view :
         navigator->host()->findChildren<SquareCropView*>(QString(), Qt::FindDirectChildrenOnly))
        if (!view->finished_)
            return view;
    return nullptr;
}

void SquareCropView::layoutFrame() {
    // Leaves 16 pixels at either side and 260 of the height for the title and controls. A 390 ×
    // 844 view gets a side of 358 with its top at 243 - 20 = 223. The floor of 1 keeps the scale
    // above zero.
    const double side = std::max(1.0, std::min(width() - 32.0, height() - 260.0));
    square_ = QRectF((width() - side) / 2, (height() - side) / 2 - 20, side, side);
}

double SquareCropView::baseScale() const {
    const int most = std::min(picture_.width(), picture_.height());
    return most > 0 ? square_.width() / most : 1.0;
}

void SquareCropView::clampOffset() {
    // Half the square's side in picture pixels. For a 4000 × 3000 picture at zoom 1 it is 1500, so
    // x may run from 1500 to 2500 while y stays at the middle. The separate middle case also keeps
    // std::clamp from getting a lower bound above its upper one, which is undefined.
    const double half = square_.width() / 2 / scale();
    const double x = picture_.width() <= 2 * half
                         ? picture_.width() / 2.0
                         : std::clamp(centre_.x(), half, picture_.width() - half);
    const double y = picture_.height() <= 2 * half
                         ? picture_.height() / 2.0
                         : std::clamp(centre_.y(), half, picture_.height() - half);
    centre_ = QPointF(x, y);
}

QRect SquareCropView::cropRect() const {
    const int most = std::min(picture_.width(), picture_.height());
    // The side is rounded and limited first; x and y are then limited by that rounded side, which
    // keeps the rectangle inside a non-empty picture.
    const int side = std::clamp(int(std::lround(square_.width() / scale())), 1, std::max(1, most));
    const int x =
        std::clamp(int(std::lround(centre_.x() - side / 2.0)), 0, picture_.width() - side);
    const int y =
        std::clamp(int(std::lround(centre_.y() - side / 2.0)), 0, picture_.height() - side);
    return QRect(x, y, side, side);
}

void SquareCropView::pan(QPointF delta) {
    // Dividing by the scale turns screen distance into picture distance. The sign is reversed
    // because dragging right brings a point further left under the square's centre.
    centre_ -= delta / scale();
    clampOffset();
    update();
}

void SquareCropView::zoomBy(double factor) {
    // Written as a negated test so that NaN is turned away along with zero and negative factors.
    if (!(factor > 0))
        return;
    zoom_ = std::clamp(zoom_ * factor, 1.0, kMaxZoom);
    clampOffset();
    update();
}

void SquareCropView::choose() {
    finish(picture_.copy(cropRect()));
}

void SquareCropView::cancel() {
    finish(std::nullopt);
}

void SquareCropView::finish(std::optional<QImage> result) {
    if (finished_)
        return;
    finished_ = true;
    hide();
    // The callback is moved to a local before close(), which schedules this object's deletion
    // through WA_DeleteOnClose. When it runs, the view is already hidden and marked finished, so
    // current() no longer returns it.
    auto handler = std::move(done);
    close();
    if (handler)
        handler(std::move(result));
}

void SquareCropView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = scale();
    const QRectF target(square_.center().x() - centre_.x() * s,
                        square_.center().y() - centre_.y() * s, picture_.width() * s,
                        picture_.height() * s);
    p.drawImage(target, picture_);
    // Dim what falls outside the square.
    QPainterPath outside;
    // Under the path's default odd-even rule the area covered by both rectangles is left unfilled,
    // which makes the square a clear hole.
    outside.addRect(QRectF(rect()));
    outside.addRect(square_);
    p.fillPath(outside, QColor(0, 0, 0, 175));
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(square_);
    // Thirds, to line the eyes up.
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    for (int i = 1; i < 3; ++i) {
        const double x = square_.left() + square_.width() * i / 3;
        const double y = square_.top() + square_.height() * i / 3;
        p.drawLine(QPointF(x, square_.top()), QPointF(x, square_.bottom()));
        p.drawLine(QPointF(square_.left(), y), QPointF(square_.right(), y));
    }
}

void SquareCropView::resizeEvent(QResizeEvent*) {
    // centre_ and zoom_ are in picture terms and carry over; the square changes, and with it the
    // range allowed for the centre.
    layoutFrame();
    clampOffset();
}

void SquareCropView::mousePressEvent(QMouseEvent* event) {
    lastDrag_ = event->position();
    event->accept();
}

void SquareCropView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        // This pans by the step since the previous move, so lastDrag_ has to be advanced
        // afterwards or the same distance would count again.
        pan(event->position() - lastDrag_);
        lastDrag_ = event->position();
    }
    event->accept();
}

void SquareCropView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 units for a standard wheel notch. Two notches give a factor of 1.1 × 1.1 =
    // 1.21, and finer devices give fractions of a step.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.1, steps));
    event->accept();
}

bool SquareCropView::event(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // scaleFactor() is the change since the last gesture event, not since the pinch began,
            // so it can be multiplied into the zoom directly.
            zoomBy(pinch->scaleFactor());
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // The keyboard does what the fingers do: arrows move, + and - zoom.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
            cancel();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose();
            return true;
        case Qt::Key_Left:
            // The arrow names the direction to look in: Left shifts the picture 12 pixels to the
            // right, revealing more of its left.
            pan(QPointF(12, 0));
            return true;
        case Qt::Key_Right:
            pan(QPointF(-12, 0));
            return true;
        case Qt::Key_Up:
            pan(QPointF(0, 12));
            return true;
        case Qt::Key_Down:
            pan(QPointF(0, -12));
            return true;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomBy(1.25);
            return true;
        case Qt::Key_Minus:
            zoomBy(1 / 1.25);
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

bool SquareCropView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
