/*
 * Shared helper for the image tests: it paints a repeatable picture from a size and a phase, and
 * brings in the QR reading header along with it.
 */
#pragma once

#include "support/Psnr.h"
#include "support/QrRead.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <ZXing/ReadBarcode.h>
#include <cmath>
#include <limits>
#include <optional>

// A smooth, colourful opaque picture that changes with `phase`: hard for a 256-colour
// palette, like real animated backgrounds.
inline QImage colourfulFrame(QSize size, int phase) {
    // A new QImage has undefined pixels, so the gradient must cover the whole area before the
    // circle is blended over it.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor::fromHsv((phase * 12) % 360, 200, 255));
    sky.setColorAt(1, QColor::fromHsv((phase * 12 + 140) % 360, 255, 120));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv((phase * 25 + 60) % 360, 230, 240));
    painter.setPen(Qt::NoPen);
    const double r = size.width() / 5.0;
    // The circle moves 3 pixels right per phase step: at width 200 and phase 5, x is 40 + 15 = 55.
    painter.drawEllipse(QPointF(r + phase * 3 % size.width(), size.height() / 2.0), r, r);
    return image;
}
