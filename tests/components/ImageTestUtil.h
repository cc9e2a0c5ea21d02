#pragma once

#include "support/QrRead.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <ZXing/ReadBarcode.h>
#include <cmath>
#include <limits>
#include <optional>

// Peak signal-to-noise ratio over R, G and B of two opaque pictures of one size, in dB.
inline double psnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]);
            const double dg = qGreen(p[col]) - qGreen(q[col]);
            const double db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? std::numeric_limits<double>::infinity()
                    : 10 * std::log10(255.0 * 255.0 / mse);
}

// A smooth, colourful opaque picture that changes with `phase`: hard for a 256-colour
// palette, like real animated backgrounds.
inline QImage colourfulFrame(QSize size, int phase) {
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
    painter.drawEllipse(QPointF(r + phase * 3 % size.width(), size.height() / 2.0), r, r);
    return image;
}

