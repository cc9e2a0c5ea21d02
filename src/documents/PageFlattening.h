#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

class QWidget;

// What the flattening needs of one overlay, read on the main thread so the drawing can run
// on a worker.
struct OverlaySnapshot {
    enum class Kind { Image, Text } kind = Kind::Image;
    QRectF frame;        // axis-aligned frame in the PDF view
    QPointF center;      // in the PDF view
    QSizeF shownSize;    // the bounds as scaled by the overlay's transform, before rotation
    double angle = 0;    // rotation, atan2(b, a) of the transform
    QImage image;        // signature
    QString text;        // text, drawn without underline
    QFont font;
    QColor color;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// The overlays among the PDF view's children, back to front.
std::vector<OverlaySnapshot> snapshotOverlays(const QWidget* pdfView);

// One page with every overlay stamped on it: the page picture (any resolution) drawn over
// white into `pageSize` points at `scale`, then each overlay mapped from the PDF view's
// `viewSize` onto the whole page. Opaque; a null image when it cannot be drawn.
QImage flattenPage(const QImage& pagePicture, QSizeF pageSize, QSizeF viewSize,
                   const std::vector<OverlaySnapshot>& overlays, double scale);
