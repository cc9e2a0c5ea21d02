/*
 * Turns pointer movement into a vector path, paints it, and cuts a finished picture down to its
 * drawn part. A left press stores a start point, and moves with the button held add straight
 * segments, each ending where the next one starts. paintEvent and render share strokePath, so the
 * screen and the bitmap show the same lines. SignatureCrop works on a QImage alone and needs no
 * view.
 */
#include "SignatureView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

SignatureView::SignatureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("signatureView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::CrossCursor);
    // One stroke at a time: a second finger does not start another.
    setAttribute(Qt::WA_AcceptTouchEvents, false);
}

void SignatureView::clear() {
    path = QPainterPath();
    points.clear();
    update();
}

void SignatureView::touchesBegan(QPointF location) {
    points = {location};
}

// Needs a stored point: after clear() in the middle of a drag, the first move only sets a new
// start, so no line reaches back to the erased drawing.
void SignatureView::touchesMoved(QPointF location) {
    points.append(location);
    if (points.size() == 2) {
        path.moveTo(points.at(0));
        path.lineTo(points.at(1));
        points = {location};
        update();
    }
}

void SignatureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        touchesBegan(event->position());
    event->accept();
}

void SignatureView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        touchesMoved(event->position());
    event->accept();
}

void SignatureView::strokePath(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    // Round ends and joins: a line drawn as many short segments stays smooth at any width.
    painter.setPen(QPen(strokeColor, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void SignatureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    strokePath(painter);
}

QImage SignatureView::render(double scale) const {
    const QSize pixels = (QSizeF(size()) * scale).toSize();
    if (pixels.isEmpty())
        return {};
    QImage bitmap(pixels, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return {};
    // The ratio lets strokePath keep drawing in view coordinates: a 300 by 150 view at scale 2
    // fills 600 by 300 pixels.
    bitmap.setDevicePixelRatio(scale);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    strokePath(painter);
    return bitmap;
}

namespace SignatureCrop {

QRect drawnArea(const QImage& picture) {
    // Both formats keep alpha in the same bits of a QRgb, so the loop reads either without a
    // conversion.
    const QImage argb = picture.format() == QImage::Format_ARGB32_Premultiplied ||
                                picture.format() == QImage::Format_ARGB32
                            ? picture
                            : picture.convertToFormat(QImage::Format_ARGB32);
    int minX = argb.width(), minY = argb.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0)
        return {};
    // One drawn pixel at (50, 50) in a 200 by 200 picture gives left and top 30, right and bottom
    // 70, so 40 by 40.
    const int left = std::max(0, minX - kMargin);
    const int top = std::max(0, minY - kMargin);
    const int right = std::min(argb.width(), maxX + kMargin);
    const int bottom = std::min(argb.height(), maxY + kMargin);
    return QRect(left, top, right - left, bottom - top);
}

QImage crop(const QImage& picture) {
    const QRect area = drawnArea(picture);
    QImage result = area.width() < 1 || area.height() < 1 ? picture : picture.copy(area);
    if (result.isNull())
        result = picture;
    result.setDevicePixelRatio(1.0);
    return result;
}

} // namespace SignatureCrop
