/*
 * Draws the look shared by a plain view and a push button: background, two-colour gradient, border
 * and shadow. The setters, generated for both classes by one macro, store a value and pass it on
 * to the layer, the gradient or the widget's shadow effect. Painting reads the layer and the
 * current gradient, not the stored values, so a value that was only stored has no visible effect.
 * The gradient depends on the widget's size and is therefore rebuilt on resize as well as by its
 * own setters.
 */
#include "CustomView.h"

#include "Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

// The start and end points are fractions of the frame. With a frame at (10, 20) sized 200 by 100,
// (0.5, 0) becomes (110, 20) and (0.5, 1) becomes (110, 120), a vertical run through the middle.
void GradientLayer::paint(QPainter& painter) const {
    // One transparent colour is not enough to skip the work, because the gradient then fades the
    // other colour out.
    if (frame.isEmpty() || (startColor.alpha() == 0 && endColor.alpha() == 0))
        return;
    QLinearGradient gradient(frame.left() + startPoint.x() * frame.width(),
                             frame.top() + startPoint.y() * frame.height(),
                             frame.left() + endPoint.x() * frame.width(),
                             frame.top() + endPoint.y() * frame.height());
    gradient.setColorAt(0, startColor);
    gradient.setColorAt(1, endColor);
    // Without this, the pen left by earlier drawing would outline the gradient.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
}

void DesignableLook::rebuildGradient(const QRectF& bounds) {
    // A new layer every time, never an edited one: what holds the old one sees it
    // leave, as a removed sublayer does.
    auto fresh = std::make_shared<GradientLayer>();
    // The colours and radius are copied, so a layer keeps the values that were current when it was
    // built.
    fresh->startColor = startColor;
    fresh->endColor = endColor;
    // Top to bottom whatever `isHorizontal` says: the screens rely on this direction.
    fresh->startPoint = QPointF(0.5, 0);
    fresh->endPoint = QPointF(0.5, 1);
    fresh->frame = bounds;
    fresh->cornerRadius = cornerRadius;
    // Whoever still holds the old pointer keeps that layer alive, but it is no longer painted by
    // this look.
    gradientLayer = std::move(fresh);
}

// Later steps cover earlier ones: an opaque gradient hides the background, and the border lies on
// top of both. Steps with nothing to show are skipped. Pen and brush are left changed, so code
// that draws afterwards with the same painter must set its own.
void DesignableLook::paint(QPainter& painter, const QRectF& bounds) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = layer.cornerRadius;
    if (layer.backgroundColor.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer.backgroundColor);
        painter.drawRoundedRect(bounds, r, r);
    }
    // Null until the first resize or the first gradient setter.
    if (gradientLayer)
        gradientLayer->paint(painter);
    if (layer.borderWidth > 0 && layer.borderColor.alpha() > 0) {
        // The border lies inside the bounds, as a layer's border does.
        const double w = layer.borderWidth;
        // A pen is centred on its path, so the rectangle is moved in by half the width. With a
        // width of 4 the path runs 2 inside the bounds and the stroke covers 0 to 4.
        painter.setPen(QPen(layer.borderColor, w));
        painter.setBrush(Qt::NoBrush);
        // The path's radius shrinks by the same half width, so the stroke's outer edge keeps the
        // layer's radius: 10 with a width of 4 gives 8. A border wider than twice the radius would
        // go below zero, hence the floor.
        const double inner = std::max(0.0, r - w / 2);
        painter.drawRoundedRect(bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2), inner, inner);
    }
}

// Rebuilds all shadow settings from the layer on each call, so the shadow setters can be used in
// any order. While the opacity is zero, colour, offset and radius are only remembered; raising the
// opacity then applies them together.
void DesignableLook::applyShadow(QWidget* widget) const {
    if (layer.shadowOpacity <= 0) {
        // Setting a null effect also makes the widget delete the one it had, so no effect is left
        // to render through.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // An existing drop shadow is reused. The cast gives null when there is no effect or one of
    // another kind; in the latter case the widget deletes the old effect as the new one is
    // installed.
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsDropShadowEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    QColor color = layer.shadowColor;
    // Opacity scales the colour's own alpha: 0.5 with a colour alpha of 0.8 gives 0.4. The clamp
    // keeps an opacity above 1 from pushing the alpha out of range.
    color.setAlphaF(std::clamp(double(layer.shadowOpacity), 0.0, 1.0) * color.alphaF());
    effect->setColor(color);
    effect->setOffset(layer.shadowOffset);
    // A layer's shadow radius is a blur's standard deviation; Qt's blur radius spans about two.
    effect->setBlurRadius(layer.shadowRadius * 2);
}

// Setter bodies for a class that declares look_ through VELUNOR_DESIGNABLE_SETTERS. They are
// shared as a macro because the two classes have different bases and the bodies need the widget's
// own rect(), update() and this. Values with a counterpart in the layer must be written to both
// places, as painting reads only the layer; gradient values have none and call for a rebuild
// instead. The lines are joined by backslashes, so a double-slash comment inside would swallow the
// rest of the macro.
#define VELUNOR_DESIGNABLE_DEFINITIONS(Class)                                                      \
    void Class::setCornerRadius(double v) {                                                        \
        look_.cornerRadius = v;                                                                    \
        look_.layer.cornerRadius = v;                                                              \
        update();                                                                                  \
    }                                                                                              \
    void Class::setBorderColor(const QColor& v) {                                                  \
        look_.borderColor = v;                                                                     \
        look_.layer.borderColor = v;                                                               \
        update();                                                                                  \
    }                                                                                              \
    void Class::setBorderWidth(double v) {                                                         \
        look_.borderWidth = v;                                                                     \
        look_.layer.borderWidth = v;                                                               \
        update();                                                                                  \
    }                                                                                              \
    void Class::setBackgroundColorCustom(const QColor& v) {                                        \
        look_.backgroundColorCustom = v;                                                           \
        look_.layer.backgroundColor = v;                                                           \
        update();                                                                                  \
    }                                                                                              \
    void Class::setShadowColor(const QColor& v) {                                                  \
        look_.shadowColor = v;                                                                     \
        look_.layer.shadowColor = v;                                                               \
        look_.applyShadow(this);                                                                   \
    }                                                                                              \
    void Class::setShadowOpacity(float v) {                                                        \
        look_.shadowOpacity = v;                                                                   \
        look_.layer.shadowOpacity = v;                                                             \
        look_.applyShadow(this);                                                                   \
    }                                                                                              \
    void Class::setShadowOffsetWidth(double v) {                                                   \
        look_.shadowOffsetWidth = v;                                                               \
        look_.layer.shadowOffset.setX(v);                                                          \
        look_.applyShadow(this);                                                                   \
    }                                                                                              \
    void Class::setShadowOffsetHeight(double v) {                                                  \
        look_.shadowOffsetHeight = v;                                                              \
        look_.layer.shadowOffset.setY(v);                                                          \
        look_.applyShadow(this);                                                                   \
    }                                                                                              \
    void Class::setShadowRadius(double v) {                                                        \
        look_.shadowRadius = v;                                                                    \
        look_.layer.shadowRadius = v;                                                              \
        look_.applyShadow(this);                                                                   \
    }                                                                                              \
    void Class::setStartColor(const QColor& v) {                                                   \
        look_.startColor = v;                                                                      \
        look_.rebuildGradient(rect());                                                             \
        update();                                                                                  \
    }                                                                                              \
    void Class::setEndColor(const QColor& v) {                                                     \
        look_.endColor = v;                                                                        \
        look_.rebuildGradient(rect());                                                             \
        update();                                                                                  \
    }                                                                                              \
    void Class::setIsHorizontal(bool v) {                                                          \
        look_.isHorizontal = v;                                                                    \
        look_.rebuildGradient(rect());                                                             \
        update();                                                                                  \
    }

// A setter declared in the header needs its body in the macro, or both classes fail to link where
// it is used.
VELUNOR_DESIGNABLE_DEFINITIONS(CustomView)
VELUNOR_DESIGNABLE_DEFINITIONS(CustomButton)

CustomView::CustomView(QWidget* parent) : QWidget(parent) {}

// Qt delivers a resize event before a widget is first shown, so the gradient has its proper frame
// by the first paint.
void CustomView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    look_.rebuildGradient(rect());
}

// The base class is not called; child widgets are painted afterwards by Qt and so appear above
// this look.
void CustomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    look_.paint(painter, rect());
}

CustomButton::CustomButton(QWidget* parent) : QPushButton(parent) {}

CustomButton::CustomButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    // Gives assistive technology the title passed in here; the constructor without a title sets no
    // name.
    setAccessibleName(title);
}

void CustomButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    look_.rebuildGradient(rect());
}

// Replaces the button's native drawing entirely. The order matters: the look first, then the
// pressed tint, the focus ring and finally the label, so that neither tint nor ring covers the
// text.
void CustomButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    look_.paint(painter, rect());
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        // Black at an alpha of 30 out of 255, about 12 percent, which darkens whatever look is set
        // without needing a second set of colours.
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawRoundedRect(rect(), look_.layer.cornerRadius, look_.layer.cornerRadius);
    }
    // The ring appears only when the theme reports keyboard navigation, so focus alone does not
    // draw it.
    if (hasFocus() && Theme::keyboardNavigation()) {
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.setBrush(Qt::NoBrush);
        // Moved in by 1, half of the pen's width of 2, so that the ring is not clipped at the
        // widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), look_.layer.cornerRadius,
                                look_.layer.cornerRadius);
    }
    // The title and icon as a plain button draws them, over our own look.
    QStyleOptionButton option;
    // Copies the button's current text, icon and state into the option, which the style reads
    // instead of the widget's fields.
    initStyleOption(&option);
    option.features |= QStyleOptionButton::Flat;
    // Draws the label element alone. The full button element, or the base class's paintEvent,
    // would put a native frame over the look.
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
}
