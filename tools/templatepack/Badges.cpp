/*
 * Paints the small pictures placed inside a code, its centre logo and the texture of its finder
 * patterns. Both painters build a fresh canvas, lay antialiased fills from back to front without a
 * pen, and end the painter before the image is handed on. Nothing drawn is kept between calls.
 */
#include "Badges.h"

#include "Paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

QImage drawLogo(Icon icon, const Palette& palette, BadgeShape shape) {
    constexpr double S = kLogoSize;
    QImage image = Paint::canvas(kLogoSize, kLogoSize);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);

    // Rim and field share this outline, so their corner radii scale with their widths: 0.22 of 188
    // is about 41, of 163 about 36.
    auto outline = [shape](const QRectF& r) {
        return shape == BadgeShape::Circle ? Paint::circle(r.center(), r.width() / 2)
                                           : Paint::roundedRect(r, r.width() * 0.22);
    };
    const QRectF badge(2, 2, S - 4, S - 4);
    QLinearGradient rim(badge.topLeft(), badge.bottomRight());
    rim.setColorAt(0, Paint::mix(palette.accent, palette.accent2, 0.2));
    rim.setColorAt(1, Paint::mix(palette.accent, palette.ink, 0.35));
    g.fillPath(outline(badge), rim);
    const double rimWidth = S * 0.065;
    const QRectF field = badge.adjusted(rimWidth, rimWidth, -rimWidth, -rimWidth);
    g.fillPath(outline(field), Qt::white);

    const double glyph = S * 0.42;
    const QRectF box((S - glyph) / 2, (S - glyph) / 2, glyph, glyph);
    g.fillPath(iconPath(icon, box), Paint::mix(palette.accent, palette.ink, 0.2));
    g.end();
    return image;
}

// The enumerator's value is the index, so the strings must stay in EyeStyle order.
const char* eyeStyleKey(EyeStyle style) {
    static const char* const keys[] = {"smooth", "stripes", "dots", "radial", "weave"};
    return keys[int(style)];
}

QImage drawEye(EyeStyle style, const Palette& palette) {
    constexpr int S = kEyeSize;
    // The second shade stays close to the first: a finder with bright texture in its
    // ring no longer looks like a finder to every reader.
    const QColor ink = palette.ink, ink2 = Paint::mix(palette.ink, palette.ink2, 0.55);
    QImage image = Paint::canvas(S, S, ink);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    switch (style) {
    case EyeStyle::Smooth: {
        QLinearGradient lg(0, 0, S, S);
        lg.setColorAt(0, ink2);
        lg.setColorAt(1, ink);
        g.fillRect(0, 0, S, S, lg);
        break;
    }
    case EyeStyle::Stripes:
        g.translate(S / 2.0, S / 2.0);
        g.rotate(45);
        // The strips reach 96 units from the centre because, once turned by 45 degrees, the image
        // corners lie about 68 units out, beyond the half side of 48.
        for (int x = -S; x < S; x += 12)
            g.fillRect(QRectF(x, -S, 5, 2 * S), ink2);
        break;
    case EyeStyle::Dots:
        // Odd rows shift by half a step: y = 18 gives 18 / 12 % 2 = 1, so x starts at 12 and the
        // last dot, at 96, is cut by the edge.
        for (int y = 6; y < S; y += 12)
            for (int x = 6 + (y / 12 % 2) * 6; x < S + 6; x += 12) {
                g.setBrush(ink2);
                g.drawEllipse(QPointF(x, y), 3.6, 3.6);
            }
        break;
    case EyeStyle::Radial: {
        QRadialGradient rg(S * 0.35, S * 0.35, S * 0.8);
        rg.setColorAt(0, ink2);
        rg.setColorAt(1, ink);
        g.fillRect(0, 0, S, S, rg);
        break;
    }
    case EyeStyle::Weave:
        for (int y = 0; y < S; y += 8)
            for (int x = 0; x < S; x += 8)
                if ((x / 8 + y / 8) % 2 == 0)
                    g.fillRect(QRectF(x, y, 8, 8), Paint::mix(ink, ink2, 0.7));
        break;
    }
    g.end();
    return Paint::flattened(image);
}
