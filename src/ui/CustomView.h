#pragma once

#include <QColor>
#include <QPointF>
#include <QPushButton>
#include <QRectF>
#include <QWidget>
#include <memory>

class QPainter;

// The gradient painted behind a designable view's content, the way a gradient
// sublayer sits below every subview: colours from top to bottom, in `frame`.
struct GradientLayer {
    QColor startColor = Qt::transparent;
    QColor endColor = Qt::transparent;
    QPointF startPoint{0.5, 0};
    QPointF endPoint{0.5, 1};
    QRectF frame;
    double cornerRadius = 0;

    void paint(QPainter& painter) const;
};

// The look shared by CustomView and CustomButton: stored values, and what has
// been pushed to the "layer" (only what was set is applied, as the initial values
// are only stored).
class DesignableLook {
public:
    std::shared_ptr<GradientLayer> gradientLayer;
    double cornerRadius = 0;
    QColor borderColor = Qt::transparent;
    double borderWidth = 0;
    QColor backgroundColorCustom = Qt::white;
    QColor shadowColor = Qt::black;
    float shadowOpacity = 0;
    double shadowOffsetWidth = 0;
    double shadowOffsetHeight = 0;
    double shadowRadius = 0;
    QColor startColor = Qt::transparent;
    QColor endColor = Qt::transparent;
    bool isHorizontal = true;

    // What the layer shows.
    struct Layer {
        double cornerRadius = 0;
        QColor borderColor = Qt::black;
        double borderWidth = 0;
        QColor shadowColor = Qt::black;
        float shadowOpacity = 0;
        QPointF shadowOffset{0, -3};
        double shadowRadius = 3;
        QColor backgroundColor = Qt::transparent;
    } layer;

    void rebuildGradient(const QRectF& bounds);
    // Background, gradient and border, in that order, into `bounds` (the shadow is
    // the widget's graphics effect, as it falls outside the view).
    void paint(QPainter& painter, const QRectF& bounds) const;
    // Brings `widget`'s drop shadow in line with the layer.
    void applyShadow(QWidget* widget) const;
};

// Declares the designable setters on a widget class; each applies its value and repaints.
#define VELUNOR_DESIGNABLE_SETTERS                                                                 \
public:                                                                                            \
    const DesignableLook& look() const {                                                           \
        return look_;                                                                              \
    }                                                                                              \
    std::shared_ptr<GradientLayer> gradientLayer() const {                                         \
        return look_.gradientLayer;                                                                \
    }                                                                                              \
    void setCornerRadius(double v);                                                                \
    void setBorderColor(const QColor& v);                                                          \
    void setBorderWidth(double v);                                                                 \
    void setBackgroundColorCustom(const QColor& v);                                                \
    void setShadowColor(const QColor& v);                                                          \
    void setShadowOpacity(float v);                                                                \
    void setShadowOffsetWidth(double v);                                                           \
    void setShadowOffsetHeight(double v);                                                          \
    void setShadowRadius(double v);                                                                \
    void setStartColor(const QColor& v);                                                           \
    void setEndColor(const QColor& v);                                                             \
    void setIsHorizontal(bool v);                                                                  \
                                                                                                   \
private:                                                                                           \
    DesignableLook look_;

// A view whose corners, border, background, shadow and two-colour gradient are
// set as properties; the gradient is rebuilt on every layout so it follows the bounds.
class CustomView : public QWidget {
    Q_OBJECT
    VELUNOR_DESIGNABLE_SETTERS
public:
    explicit CustomView(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A button with the same designable look as CustomView, its title drawn over it.
class CustomButton : public QPushButton {
    Q_OBJECT
    VELUNOR_DESIGNABLE_SETTERS
public:
    explicit CustomButton(QWidget* parent = nullptr);
    explicit CustomButton(const QString& title, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
