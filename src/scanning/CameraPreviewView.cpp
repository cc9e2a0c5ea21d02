/*
 * Keeps the latest camera frame and paints it so that it covers the whole widget. A new frame
 * replaces the last one and asks for a repaint. Painting and the QR scanner's search area both go
 * through frameRegion, so what is seen in a part of the view and what is searched there agree.
 */
#include "CameraPreviewView.h"

#include <QPainter>

CameraPreviewView::CameraPreviewView(QWidget* parent) : QWidget(parent) {
    // The paint handler fills the whole widget itself, black first, so Qt need not erase the
    // background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraPreviewView::showFrame(const QImage& frame) {
    frame_ = frame;
    update();
}

QRectF CameraPreviewView::frameRegion(const QRectF& viewRect, QSizeF viewSize, QSizeF frameSize) {
    if (viewSize.isEmpty() || frameSize.isEmpty())
        return {};
    // Aspect fill: one scale for both axes, the larger of the two.
    const double scale =
        std::max(viewSize.width() / frameSize.width(), viewSize.height() / frameSize.height());
    // Half the overflow on each axis, in view pixels. A 1000 × 500 frame in a 500 × 500 view has
    // scale 1 and overflow (250, 0), so the whole view maps to x 250 to 750 of the frame.
    const QPointF shown((frameSize.width() * scale - viewSize.width()) / 2,
                        (frameSize.height() * scale - viewSize.height()) / 2);
    return QRectF((viewRect.x() + shown.x()) / scale, (viewRect.y() + shown.y()) / scale,
                  viewRect.width() / scale, viewRect.height() / scale)
        .intersected(QRectF(QPointF(0, 0), frameSize));
}

void CameraPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull())
        return;
    const QRectF source = frameRegion(rect(), size(), frame_.size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), frame_, source);
}
