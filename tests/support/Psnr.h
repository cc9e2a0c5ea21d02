/*
 * Scores how close two pictures are: it sums the squared differences of their colour channels,
 * takes the mean and sets it against the largest possible error in decibels, so a higher result
 * means a closer match.
 */
#pragma once

#include <QImage>
#include <cmath>
#include <limits>

// Peak signal-to-noise ratio over R, G and B of two opaque pictures of one size, in dB.
inline double psnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // 0 is also the lowest score real pictures can get, since the mean never passes 255 * 255.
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
    // Equal pictures would divide by zero. A mean of 1 gives about 48.1 dB.
    return mse == 0 ? std::numeric_limits<double>::infinity()
                    : 10 * std::log10(255.0 * 255.0 / mse);
}
