/*
 * Covers a widget with a child overlay that paints a tinted shape and a moving band of light. The
 * free functions keep no list of overlays: they search the view's direct children on each call. An
 * endless animation moves the band and a short one changes the opacity; both just store a number
 * and ask for a repaint, and paintEvent does the drawing. The style is one value shared by all
 * overlays.
 */
#include "Shimmer.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
Shimmer::Style& currentStyle() {
    static Shimmer::Style style;
    return style;
}

ShimmerOverlay* overlayOf(const QWidget* view) {
    if (!view)
        return nullptr;
    // An overlay that is fading out does not count, so show during a fade-out adds a fresh overlay
    // and a second hide does nothing.
    for (auto* overlay : view->findChildren<ShimmerOverlay*>(Qt::FindDirectChildrenOnly))
        if (!overlay->leaving())
            return overlay;
    return nullptr;
}
} // namespace

namespace Shimmer {

void setStyle(const Style& style) {
    currentStyle() = style;
}
Style style() {
    return currentStyle();
}

void show(QWidget* view, int crossfadeMs) {
    if (!view || overlayOf(view))
        return;
    auto* overlay = new ShimmerOverlay(view);
    overlay->show();
    overlay->raise();
    overlay->fadeTo(1, crossfadeMs, false);
}

void hide(QWidget* view, int crossfadeMs) {
    if (ShimmerOverlay* overlay = overlayOf(view))
        overlay->fadeTo(0, crossfadeMs, true);
}

bool isShowing(const QWidget* view) {
    return overlayOf(view) != nullptr;
}

} // namespace Shimmer

ShimmerOverlay::ShimmerOverlay(QWidget* view) : QWidget(view) {
    setObjectName(QStringLiteral("shimmer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(view->rect());
    view->installEventFilter(this);
    sweep_ = new QVariantAnimation(this);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(1300);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setPhase(v.toDouble()); });
    sweep_->start();
}

void ShimmerOverlay::setPhase(double phase) {
    phase_ = phase;
    update();
}

void ShimmerOverlay::fadeTo(double opacity, int ms, bool removeAfter) {
    leaving_ = removeAfter;
    // Stopping a fade leaves opacity_ where it had got to, and the next fade starts there: hiding
    // at 0.4 runs from 0.4 to 0 without a jump.
    if (fade_)
        fade_->stop();
    if (ms <= 0) {
        opacity_ = opacity;
        update();
        if (removeAfter)
            deleteLater();
        return;
    }
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(opacity_);
    fade_->setEndValue(opacity);
    fade_->setDuration(ms);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        update();
    });
    if (removeAfter)
        connect(fade_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ShimmerOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // A child added later is stacked above its siblings and would cover the placeholder.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        raise();
    return QWidget::eventFilter(watched, event);
}

void ShimmerOverlay::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0 || width() <= 0 || height() <= 0)
        return;
    const Shimmer::Style style = Shimmer::style();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    // Small views get smaller corners: 100×20 gives a radius of 5, not 8.
    const double radius = std::min(8.0, std::min(width(), height()) / 4.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(shape, style.tint);
    // The band runs from beyond the left edge to beyond the right one, slanted.
    const QColor base = style.gradientBase;
    const QColor light = style.secondaryColor.value_or(base.lighter(118));
    const double span = std::max(width(), 120);
    // For a width of 200 the centre runs from -100 to 300, so the jump back at each loop happens
    // with the band off the view.
    const double centre = -span * 0.5 + phase_ * (width() + span);
    QLinearGradient band(centre - span * 0.5, 0, centre + span * 0.5, height() * 0.3);
    QColor clear = base;
    clear.setAlpha(0);
    band.setColorAt(0, clear);
    band.setColorAt(0.5, light);
    band.setColorAt(1, clear);
    p.fillPath(shape, band);
}
