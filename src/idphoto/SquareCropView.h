#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

class Navigator;
class QPushButton;

// The square crop editor that follows taking or choosing a photo: the picture moves and
// zooms under a fixed square; "Choose" answers the part under the square, "Cancel" none.
// It is drawn over the whole window.
class SquareCropView : public QWidget {
    Q_OBJECT
public:
    // `start` is the square (in the picture's pixels) shown first.
    SquareCropView(Navigator* navigator, QImage picture, QRect start);

    static SquareCropView* current(Navigator* navigator);

    std::function<void(std::optional<QImage>)> done;

    // The part of the picture under the square, in its pixels.
    QRect cropRect() const;
    // Zoom relative to the picture just covering the square (1 to kMaxZoom).
    double zoom() const { return zoom_; }
    static constexpr double kMaxZoom = 6.0;

    // What a drag by `delta` points and a zoom about the square's centre do.
    void pan(QPointF delta);
    void zoomBy(double factor);
    void choose();
    void cancel();

    QRectF squareFrame() const { return square_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double baseScale() const;
    double scale() const { return baseScale() * zoom_; }
    void clampOffset();
    void layoutFrame();
    void finish(std::optional<QImage> result);

    QPointer<Navigator> navigator_;
    QImage picture_;
    QRectF square_;
    // The picture point under the square's centre, in picture pixels.
    QPointF centre_;
    double zoom_ = 1.0;
    QPointF lastDrag_;
    QPushButton* choose_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    bool finished_ = false;
};
