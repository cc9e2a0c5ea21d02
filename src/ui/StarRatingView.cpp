/*
 * Draws a row of stars for a number and lets mouse, keyboard and screen readers change it. Pointer
 * positions become values in valueFromTouch, while keys and accessibility actions step the value
 * up or down; both routes end in setValue, which stores the number, tells listeners and repaints.
 * Painting works from the stored value, whereas value() gives callers the clamped one. With
 * continuous_ on, valueChanged comes from setValue; with it off, endTracking emits it once. A new
 * view is display-only until setUserInteractionEnabled(true).
 */
#include "StarRatingView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Screen readers reach the rating as a value they can raise and lower.
class StarRatingAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StarRatingAccessible(StarRatingView* view)
        : QAccessibleWidget(view, QAccessible::Slider) {}
    StarRatingView* view() const { return static_cast<StarRatingView*>(widget()); }

    // The value interface is a second base class at a different address, so Qt has to get it
    // through this cast to find the current value, range and step.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QString::number(view()->value());
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return {pressAction(), increaseAction(), decreaseAction()};
    }
    void doAction(const QString& name) override {
        if (name == increaseAction())
            view()->accessibilityIncrement();
        else if (name == decreaseAction())
            view()->accessibilityDecrement();
        else if (name == pressAction())
            view()->accessibilityActivate();
    }
    QVariant currentValue() const override { return view()->value(); }
    void setCurrentValue(const QVariant& v) override { view()->setValue(v.toDouble()); }
    QVariant maximumValue() const override { return view()->maximumValue(); }
    QVariant minimumValue() const override { return view()->minimumValue(); }
    QVariant minimumStepSize() const override { return view()->allowsHalfStars() ? 0.5 : 1.0; }
};

// Returning null for other classes lets Qt go on looking for a fitting interface. The cast relies
// on the class name check before it.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("StarRatingView") && object && object->isWidgetType())
        return new StarRatingAccessible(static_cast<StarRatingView*>(object));
    return nullptr;
}

// The outline's ten points, as fractions of its frame.
constexpr QPointF kStarPoints[] = {
    {0.62723, 0.37309}, {0.5, 0.025},   {0.37292, 0.37309}, {0.025, 0.39112},   {0.30504, 0.62908},
    {0.20642, 0.975},   {0.5, 0.78265}, {0.79358, 0.975},   {0.69501, 0.62908}, {0.975, 0.39112}};

} // namespace

StarRatingView::StarRatingView(QWidget* parent) : QWidget(parent) {
    // A function-local static runs its initialiser once per process, so creating more views does
    // not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAccessibleName(QStringLiteral("Rating"));
    setUserInteractionEnabled(false);
    setFocusPolicy(Qt::NoFocus);
}

double StarRatingView::minimumValue() const {
    return std::max(0.0, minimum_);
}
double StarRatingView::maximumValue() const {
    return std::max(maximum_, minimum_);
}
double StarRatingView::value() const {
    // Clamps on reading only: with a range of 0 to 5, a stored 7 reads as 5 and comes back as 7 if
    // the maximum is later raised to 10.
    return std::min(std::max(value_, minimum_), maximum_);
}

void StarRatingView::setMinimumValue(double v) {
    minimum_ = v;
    update();
}

void StarRatingView::setMaximumValue(double v) {
    maximum_ = v;
    updateGeometry();
    update();
}

void StarRatingView::setValue(double v) {
    // Compares with the stored number, not the clamped one, so a repeated value causes no signal
    // and no repaint.
    if (v == value_)
        return;
    value_ = v;
    // A value outside the range is stored and repainted but not signalled: 7 in a range of 0 to 5
    // emits nothing.
    if (v >= minimum_ && v <= maximum_ && continuous_)
        Q_EMIT valueChanged(value());
    refreshAccessibleValue();
    update();
}

void StarRatingView::refreshAccessibleValue() {
    // Skips building the event when no assistive technology is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(this, value());
    QAccessible::updateAccessibility(&event);
}

void StarRatingView::setSpacing(double v) {
    spacing_ = v;
    updateGeometry();
    update();
}

void StarRatingView::setAllowsHalfStars(bool v) {
    allowsHalfStars_ = v;
    update();
}

void StarRatingView::setAccurateHalfStars(bool v) {
    accurateHalfStars_ = v;
    update();
}

void StarRatingView::setStarImages(StarImage empty, StarImage half, StarImage filled) {
    emptyStarImage = std::move(empty);
    halfStarImage = std::move(half);
    filledStarImage = std::move(filled);
    update();
}

void StarRatingView::setTintColor(const QColor& c) {
    tint_ = c;
    update();
}

void StarRatingView::setBackgroundColor(const QColor& c) {
    background_ = c;
    update();
}

void StarRatingView::setUserInteractionEnabled(bool on) {
    interactive_ = on;
    // While interaction is off, mouse events pass through to whatever lies beneath, and the focus
    // policy below keeps the keyboard out as well.
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void StarRatingView::setEnabled(bool enabled) {
    opacity_ = enabled ? 1.0 : 0.5;
    // QWidget::setEnabled is not virtual, so a call through a QWidget pointer bypasses this
    // method; changeEvent then sets the opacity.
    QWidget::setEnabled(enabled);
    update();
}

void StarRatingView::changeEvent(QEvent* event) {
    // A parent switching this control off reaches here without setEnabled.
    if (event->type() == QEvent::EnabledChange) {
        opacity_ = isEnabled() ? 1.0 : 0.5;
        update();
    }
    QWidget::changeEvent(event);
}

QSize StarRatingView::sizeHint() const {
    // Each star gets 44 units with spacing between neighbours: the defaults give 5 * 44 + 4 * 1 =
    // 224. A maximum of 0 would give a negative width, which is raised to 0 below.
    const double width = maximum_ * 44 + (maximum_ - 1) * spacing_;
    return QSize(int(std::lround(std::max(0.0, width))), 44);
}

// Drawing

QPainterPath StarRatingView::starOutline(const QRectF& frame) {
    QPainterPath path;
    auto at = [&](QPointF p) {
        return QPointF(frame.x() + frame.width() * p.x(), frame.y() + frame.height() * p.y());
    };
    // The points alternate between inner corners and tips, so their order makes the shape. In a 44
    // by 44 frame at the origin, the top tip (0.5, 0.025) lands at (22, 1.1).
    path.moveTo(at(kStarPoints[0]));
    for (size_t i = 1; i < std::size(kStarPoints); ++i)
        path.lineTo(at(kStarPoints[i]));
    path.closeSubpath();
    return path;
}

void StarRatingView::drawOutline(QPainter& painter, const QRectF& frame, double fill) const {
    const QPainterPath star = starOutline(frame);
    painter.save();
    // Everything but the part right of the fill fraction.
    QPainterPath clip;
    // Under the odd-even rule the area covered by both rectangles drops out, which leaves the part
    // left of the fraction. For a frame 40 wide at x = 0 and a fill of 0.3, the hole runs from 12
    // to 40. A fill of 0 removes the whole frame, and a fill of 1 removes nothing.
    clip.setFillRule(Qt::OddEvenFill);
    clip.addRect(frame.adjusted(-2, -2, 2, 2));
    clip.addRect(QRectF(frame.x() + frame.width() * fill, frame.y(),
                        frame.width() - frame.width() * fill, frame.height()));
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.fillPath(star, tint_);
    // Lifts the clip before the stroke, so a partly filled or empty star still gets its full
    // contour.
    painter.restore();
    QPen pen(tint_, 1);
    pen.setMiterLimit(4);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(star, pen);
}

void StarRatingView::drawImage(QPainter& painter, const StarImage& star,
                               const QRectF& frame) const {
    if (!star.isTemplate) {
        painter.drawImage(frame, star.image);
        return;
    }
    // A template picture keeps only its shape, filled with the tint.
    QImage tinted = star.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter fill(&tinted);
    // SourceIn paints the tint only as strongly as the picture's own alpha, which is why the copy
    // needs a format with an alpha channel. The caller's picture stays unchanged.
    fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
    fill.fillRect(tinted.rect(), tint_);
    fill.end();
    painter.drawImage(frame, tinted);
}

void StarRatingView::drawInto(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setOpacity(opacity_);
    painter.fillRect(rect, background_.isValid() ? background_ : QColor(Qt::white));
    const double maximum = maximum_;
    // Only whole stars are drawn, and a maximum below 1 leaves just the background.
    const int n = maximum > 0 ? int(maximum) : 0;
    if (n == 0) {
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double W = rect.width(), H = rect.height();
    // One unit is kept free at each side. For a width of 224, spacing 1 and maximum 5, a cell is
    // (224 - 2 - 4) / 5 = 43.6, so the first star starts at x = 1 and the last ends at 223.
    const double cell = (W - 2 - spacing_ * (maximum - 1)) / maximum;
    const double size = std::min(H, cell);
    const double y = rect.y() + H / 2 - size / 2;
    const bool allImages =
        !emptyStarImage.isNull() && !halfStarImage.isNull() && !filledStarImage.isNull();
    const bool fullImages = !emptyStarImage.isNull() && !filledStarImage.isNull();
    for (int i = 0; i < n; ++i) {
        const double x = rect.x() + cell / 2 + (cell + spacing_) * i + 1 - size / 2;
        const QRectF frame(x, y, size, size);
        // With a value of 2.3 the first three stars count as reached, and the third is the partial
        // one. When half stars are off, that third star is drawn full. The float cast drops tiny
        // excesses, so 2.00000001 does not start a third star.
        const bool reached = std::ceil(float(value_)) >= float(i + 1);
        if (value_ < i + 1 && allowsHalfStars_ && reached) {
            const double f = accurateHalfStars_ ? value_ - i : 0.5;
            if (allImages) {
                const QImage& half = halfStarImage.image;
                // The picture is cropped and its target narrowed by the same fraction, so its
                // scale stays the same: at 0.3, a picture 40 wide gives its left 12 columns.
                const QImage left = half.copy(QRect(0, 0, int(half.width() * f), half.height()));
                drawImage(painter, {left, halfStarImage.isTemplate}, QRectF(x, y, size * f, size));
            } else {
                drawOutline(painter, frame, f);
            }
            continue;
        }
        if (fullImages)
            drawImage(painter, reached ? filledStarImage : emptyStarImage, frame);
        else
            drawOutline(painter, frame, reached ? 1 : 0);
    }
    painter.restore();
}

void StarRatingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawInto(painter, rect());
}

// Tracking

void StarRatingView::valueFromTouch(QPointF touch) {
    // Each star owns an equal share of the width: at 200 wide with 5 stars, x = 90 gives 2.25,
    // kept as it is for accurate half stars and raised to 3 when half stars are off. A drag past
    // the right edge gives more than the maximum, which setValue stores without a signal.
    double v = touch.x() / (width() / maximum_);
    if (!allowsHalfStars_)
        v = std::ceil(v);
    else if (!accurateHalfStars_)
        v = std::ceil(2 * v + 1) * 0.5;
    if (v != value_)
        setValue(v);
}

bool StarRatingView::beginTracking(QPointF touch) {
    if (!isEnabled())
        return false;
    // Lets mouse moves and the release count only after an accepted press.
    tracking_ = true;
    if (shouldBecomeFirstResponder && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    valueFromTouch(touch);
    return true;
}

bool StarRatingView::continueTracking(QPointF touch) {
    if (!isEnabled())
        return false;
    valueFromTouch(touch);
    return true;
}

void StarRatingView::endTracking(std::optional<QPointF> touch) {
    tracking_ = false;
    if (shouldBecomeFirstResponder && hasFocus())
        clearFocus();
    if (touch)
        valueFromTouch(*touch);
    // Comes after the final position is applied, so listeners get the end value, clamped, even if
    // it did not change.
    if (!continuous_)
        Q_EMIT valueChanged(value());
}

void StarRatingView::cancelTracking() {
    // A cancelled drag keeps the value it had reached and emits nothing here.
    tracking_ = false;
    if (shouldBecomeFirstResponder && hasFocus())
        clearFocus();
}

bool StarRatingView::gestureRecognizerShouldBegin(QWidget* recognizerView) const {
    if (recognizerView == this)
        return !interactive_;
    return shouldBeginGestureHandler ? shouldBeginGestureHandler(recognizerView) : true;
}

void StarRatingView::accessibilityIncrement() {
    // Steps from the clamped value, so a stored 7 with a maximum of 5 goes down to 4.5, not 6.5.
    // Stepping up at the maximum stores 5.5, but value() still reads 5 and nothing is signalled.
    setValue(value() + (allowsHalfStars_ ? 0.5 : 1.0));
}

void StarRatingView::accessibilityDecrement() {
    setValue(value() - (allowsHalfStars_ ? 0.5 : 1.0));
}

void StarRatingView::mousePressEvent(QMouseEvent* event) {
    if (!beginTracking(event->position()))
        event->ignore();
}

void StarRatingView::mouseMoveEvent(QMouseEvent* event) {
    if (tracking_)
        continueTracking(event->position());
}

void StarRatingView::mouseReleaseEvent(QMouseEvent* event) {
    if (tracking_)
        endTracking(event->position());
}

void StarRatingView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        accessibilityIncrement();
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        accessibilityDecrement();
        break;
    default:
        // Passing on other keys lets the parent handle them.
        QWidget::keyPressEvent(event);
    }
}
