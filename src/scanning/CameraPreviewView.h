#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

// The live camera picture, filling the view with its aspect kept (aspect fill):
// the picture is scaled to cover the view and centred, its overflow cut off.
class CameraPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreviewView(QWidget* parent = nullptr);

    void showFrame(const QImage& frame);
    QImage currentFrame() const { return frame_; }

    // The part of a frame of `frameSize` that `viewRect` (in a view of `viewSize`)
    // shows under aspect fill: how a rectangle on screen becomes a region of the frame.
    static QRectF frameRegion(const QRectF& viewRect, QSizeF viewSize, QSizeF frameSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};
