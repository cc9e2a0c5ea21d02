#pragma once

#include "platform/Screen.h"

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;

// The crop canvas: the picture fitted into the view with a crop rectangle over it. Drag a
// corner or an edge to resize, inside to move; the keep-aspect switch holds the rectangle's
// proportions. Arrow keys move the rectangle (with Shift they grow it).
class CropView : public QWidget {
    Q_OBJECT
public:
    explicit CropView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    QImage image() const { return image_; }

    // The crop rectangle in the picture's pixels.
    QRectF cropRect() const { return crop_; }
    void setCropRect(const QRectF& rect);
    void resetCrop();

    bool keepsAspectRatio() const { return keepAspect_; }
    void setKeepsAspectRatio(bool keep);

    QImage croppedImage() const;

    // Where the picture is drawn, and a picture point on screen (for tests and handles).
    QRectF imageArea() const;
    QPointF toView(QPointF imagePoint) const;
    QPointF toImage(QPointF viewPoint) const;

    static constexpr double kMinimumSide = 24; // pixels of the picture
    static constexpr double kGrab = 22;        // points around a corner or edge that grab it

Q_SIGNALS:
    void cropRectChanged(const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum Edge { None = 0, Left = 1, Right = 2, Top = 4, Bottom = 8, Move = 16 };
    int edgesAt(QPointF viewPoint) const;
    void dragTo(QPointF imagePoint);
    QRectF bounded(QRectF rect) const;

    QImage image_;
    QRectF crop_;
    bool keepAspect_ = false;
    double aspect_ = 1;
    int dragging_ = None;
    QPointF grabOffset_;
    QRectF startRect_;
};

// The crop screen, presented full-screen with a picture: Cancel, Reset, keep aspect, Done.
// The delegate hears either the cropped picture or the cancellation, once.
class CropViewController : public Screen {
    Q_OBJECT
public:
    explicit CropViewController(const QImage& image);

    CropView* cropView() const { return view_; }
    QCheckBox* keepAspectSwitch() const { return keepAspect_; }

    std::function<void(CropViewController*, const QImage&)> didCropToImage;
    std::function<void(CropViewController*)> didCancel;

    // An opaque value the opener keeps with the crop (the editor's page index).
    int tag = -1;

    void done();
    void cancel();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CropView* view_ = nullptr;
    QCheckBox* keepAspect_ = nullptr;
    bool answered_ = false;
};
