#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>
#include <functional>
#include <optional>

// A row of stars for a real value, with optional half stars, drawn from three
// pictures or from a built-in outline. Reading `value` clamps it to the range;
// the stored value is kept as set.
class StarRatingView : public QWidget {
    Q_OBJECT
public:
    explicit StarRatingView(QWidget* parent = nullptr);

    bool shouldBecomeFirstResponder = false;
    // Decides gestures of other views; none answers true.
    std::function<bool(QWidget* recognizerView)> shouldBeginGestureHandler;

    double minimumValue() const;
    double maximumValue() const;
    double value() const;
    void setMinimumValue(double v);
    void setMaximumValue(double v);
    void setValue(double v);
    double storedMinimum() const { return minimum_; }
    double storedMaximum() const { return maximum_; }
    double storedValue() const { return value_; }

    double spacing() const { return spacing_; }
    void setSpacing(double v);
    bool continuous() const { return continuous_; }
    void setContinuous(bool v) { continuous_ = v; }
    bool allowsHalfStars() const { return allowsHalfStars_; }
    void setAllowsHalfStars(bool v);
    bool accurateHalfStars() const { return accurateHalfStars_; }
    void setAccurateHalfStars(bool v);
    // Template images take the tint colour as their fill.
    struct StarImage {
        QImage image;
        bool isTemplate = false;
        bool isNull() const { return image.isNull(); }
    };
    StarImage emptyStarImage, halfStarImage, filledStarImage;
    void setStarImages(StarImage empty, StarImage half, StarImage filled);

    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& c);
    // Without one the background is white.
    void setBackgroundColor(const QColor& c);

    bool userInteractionEnabled() const { return interactive_; }
    void setUserInteractionEnabled(bool on);
    void setEnabled(bool enabled);
    // 1 when enabled, 0.5 when not.
    double opacity() const { return opacity_; }

    QSize sizeHint() const override;

    // Touch tracking in the control's coordinates.
    bool beginTracking(QPointF touch);
    bool continueTracking(QPointF touch);
    void endTracking(std::optional<QPointF> touch);
    void cancelTracking();
    // Whether a gesture recognised on `recognizerView` may begin.
    bool gestureRecognizerShouldBegin(QWidget* recognizerView) const;

    bool accessibilityActivate() { return true; }
    void accessibilityIncrement();
    void accessibilityDecrement();

    // Draws the control into `rect` (width W, height H) as on screen.
    void drawInto(QPainter& painter, const QRectF& rect) const;
    // The built-in outline in the frame (x, y, w, h).
    static QPainterPath starOutline(const QRectF& frame);

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void valueFromTouch(QPointF touch);
    void drawOutline(QPainter& painter, const QRectF& frame, double fill) const;
    void drawImage(QPainter& painter, const StarImage& star, const QRectF& frame) const;
    void refreshAccessibleValue();

    double minimum_ = 0;
    double maximum_ = 5;
    double value_ = 0;
    double spacing_ = 1;
    bool continuous_ = true;
    bool allowsHalfStars_ = true;
    bool accurateHalfStars_ = true;
    bool interactive_ = false;
    bool tracking_ = false;
    QColor tint_ = QColor(0x00, 0x7A, 0xFF);
    QColor background_;
    double opacity_ = 1;
};
