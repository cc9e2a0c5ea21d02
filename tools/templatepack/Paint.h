#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <cstdint>

// Small drawing helpers shared by every picture of the pack.
namespace Paint {

// Fixed-seed generator (splitmix64): the same numbers on every machine and run.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double uniform(double low, double high); // in [low, high)
    int below(int n);                        // in [0, n)

private:
    std::uint64_t state_;
};

QColor mix(const QColor& a, const QColor& b, double t); // t = 0 gives a, 1 gives b
double luminance(const QColor& c);                      // relative luminance, 0..1
double contrast(const QColor& a, const QColor& b);      // WCAG contrast ratio, 1..21
// The grey level a code reader sees (Rec. 601 luma of the stored values), 0..1.
double luma(const QColor& c);
// The colour with its hue and saturation kept and its lightness moved until a code
// reader sees the grey level `target`.
QColor atLuma(const QColor& c, double target);
// The colour turned round the colour wheel by `degrees`.
QColor turned(const QColor& c, int degrees);
// White when it reads well on `fill`, else `dark`.
QColor textOn(const QColor& fill, const QColor& dark);
QString hex(const QColor& c); // "#RRGGBB"

QFont font(bool bold, double pixelSize);
// The text as an outline, scaled to fit `box` and centred in it.
// Outlines keep captions independent of the machine's hinting settings.
QPainterPath fittedText(const QString& text, const QRectF& box, bool bold = true);
// The text laid along a circle arc centred on `angleDeg` (0 = up, clockwise),
// letters upright away from the centre.
QPainterPath arcText(const QString& text, QPointF centre, double radius, double angleDeg,
                     double pixelSize);

QPainterPath stroked(const QPainterPath& path, double width, Qt::PenCapStyle cap = Qt::RoundCap);
QPainterPath star(QPointF centre, double outer, double inner, int points, double rotationDeg = 0);
QPainterPath heart(const QRectF& box);
QPainterPath roundedRect(const QRectF& r, double radius);
QPainterPath circle(QPointF centre, double radius);

QImage canvas(int width, int height, const QColor& fill = Qt::transparent);
// Opaque pictures are stored without alpha (smaller files).
QImage flattened(const QImage& image);

} // namespace Paint
