/*
 * Stateless helpers, apart from Rng, that turn numbers, colours and text into values the picture
 * code can paint with. Shapes and captions come back as QPainterPath outlines, leaving fill and
 * placement order to the caller. Two brightness scales live side by side: contrast and textOn
 * build on luminance, atLuma on luma, and they must not be swapped.
 */
#include "Paint.h"

#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <QTransform>
#include <cmath>

namespace Paint {

// The state moves before mixing, so a seed of 0 works too. One call more or less shifts every
// later number from that generator.
std::uint64_t Rng::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so `unit` never
// reaches 1.
double Rng::uniform(double low, double high) {
    const double unit = double(next() >> 11) * (1.0 / 9007199254740992.0);
    return low + (high - low) * unit;
}

// A non-positive n gives 0 without dividing by zero and without advancing the generator.
int Rng::below(int n) {
    return n <= 0 ? 0 : int(next() % std::uint64_t(n));
}

// Blends the stored channel values, alpha included. `t` is not clamped, so keep it within 0..1.
QColor mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

// Undoes the sRGB curve before weighting: a stored grey of 0.5 gives about 0.21, where luma gives
// 0.5.
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the colours does not matter. The 0.05 keeps the divisor above zero; white on black
// gives 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double luma(const QColor& c) {
    return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
}

// Bisects the lightness, which works because luma never falls as lightness rises at fixed hue and
// saturation. Targets beyond 0..1 end at black or white. Alpha is not carried over.
QColor atLuma(const QColor& c, double target) {
    const QColor hsl = c.toHsl();
    // Greys report a negative hue; 0 does as well, as their saturation is 0.
    const float hue = hsl.hslHueF() < 0 ? 0 : hsl.hslHueF();
    const float saturation = hsl.hslSaturationF();
    double low = 0, high = 1;
    for (int i = 0; i < 30; ++i) {
        const double mid = (low + high) / 2;
        if (luma(QColor::fromHslF(hue, saturation, float(mid))) < target)
            low = mid;
        else
            high = mid;
    }
    return QColor::fromHslF(hue, saturation, float((low + high) / 2)).toRgb();
}

// C++ remainders keep the sign, hence the added 360: hue 30 turned by -90 gives 300.
QColor turned(const QColor& c, int degrees) {
    const QColor hsl = c.toHsl();
    const int hue = hsl.hslHue() < 0 ? 0 : hsl.hslHue();
    return QColor::fromHsl((hue + degrees % 360 + 360) % 360, hsl.hslSaturation(), hsl.lightness())
        .toRgb();
}

// White passes while the fill's luminance is at most 0.30, as 1.05 / 0.35 = 3. `dark` is returned
// without a check of its own.
QColor textOn(const QColor& fill, const QColor& dark) {
    return contrast(fill, Qt::white) >= 3.0 ? QColor(Qt::white) : dark;
}

QString hex(const QColor& c) {
    return c.name(QColor::HexRgb).toUpper();
}

// Qt rejects pixel sizes below 1, so 0.4, which rounds to 0, becomes 1.
QFont font(bool bold, double pixelSize) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

// One scale for both axes keeps the letter shapes: bounds of 400 x 80 in a 200 x 60 box scale by
// 0.5, not 0.75. Text without an outline returns early, before the division.
QPainterPath fittedText(const QString& text, const QRectF& box, bool bold) {
    QPainterPath path;
    path.addText(0, 0, font(bold, 100), text);
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return path;
    const double scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    // Transforms apply last to first: centre on the origin, scale, then move to the box.
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(scale, scale);
    t.translate(-bounds.center().x(), -bounds.center().y());
    return t.map(path);
}

QPainterPath arcText(const QString& text, QPointF centre, double radius, double angleDeg,
                     double pixelSize) {
    const QFont f = font(true, pixelSize);
    const QFontMetricsF metrics(f);
    const double total = metrics.horizontalAdvance(text);
    const double sweepDeg = total / radius * 180.0 / M_PI;
    double angle = angleDeg - sweepDeg / 2;
    QPainterPath out;
    for (const QChar ch : text) {
        const double advance = metrics.horizontalAdvance(ch);
        // Each glyph is turned at the middle of its advance, so it leans evenly to both sides.
        const double mid = angle + advance / 2 / radius * 180.0 / M_PI;
        QPainterPath glyph;
        glyph.addText(-advance / 2, 0, f, QString(ch));
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.rotate(mid);
        t.translate(0, -radius);
        out.addPath(t.map(glyph));
        angle += advance / radius * 180.0 / M_PI;
    }
    return out;
}

// Simplifying merges overlapping pieces of the stroke into one outline.
QPainterPath stroked(const QPainterPath& path, double width, Qt::PenCapStyle cap) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

// Tips and notches alternate every 180 / points degrees, 36 for five points. The -90 puts the
// first tip at the top, as y grows downwards.
QPainterPath star(QPointF centre, double outer, double inner, int points, double rotationDeg) {
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        const double a = (rotationDeg + i * 180.0 / points - 90.0) * M_PI / 180.0;
        const QPointF p(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// The curves leave a margin inside the box, and a box that is not square stretches the heart.
QPainterPath heart(const QRectF& box) {
    // Drawn in a 24-unit square, then fitted to the box.
    QPainterPath path;
    path.moveTo(12, 21.2);
    path.cubicTo(5.5, 16.2, 1.6, 12.6, 1.6, 8.2);
    path.cubicTo(1.6, 4.8, 4.2, 2.6, 7.2, 2.6);
    path.cubicTo(9.2, 2.6, 11.0, 3.7, 12, 5.4);
    path.cubicTo(13.0, 3.7, 14.8, 2.6, 16.8, 2.6);
    path.cubicTo(19.8, 2.6, 22.4, 4.8, 22.4, 8.2);
    path.cubicTo(22.4, 12.6, 18.5, 16.2, 12, 21.2);
    path.closeSubpath();
    QTransform t;
    t.translate(box.x(), box.y());
    t.scale(box.width() / 24.0, box.height() / 24.0);
    return t.map(path);
}

QPainterPath roundedRect(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath circle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QImage canvas(int width, int height, const QColor& fill) {
    // A new QImage holds undefined pixels, so the fill is needed even for a transparent canvas.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QImage flattened(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace Paint
