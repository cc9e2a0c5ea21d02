#include "Backgrounds.h"

#include "Icons.h"
#include "Paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>
#include <cmath>

using Paint::mix;

namespace {

constexpr int S = kBackgroundSize;

// A light tint of the palette's accent; 0.3 is the darkest any pattern goes.
QColor tint(const Palette& p, double t) {
    return mix(p.paper, p.accent, t);
}
QColor pastel(const Palette& p, double t) {
    return mix(p.paper, p.accent2, t);
}

void fillPath(QPainter& g, const QPainterPath& path, const QColor& color) {
    g.fillPath(path, color);
}

QPainterPath placed(Icon icon, QPointF centre, double size, double degrees) {
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    return t.map(iconPath(icon, QRectF(-size / 2, -size / 2, size, size)));
}

void dots(QPainter& g, const Palette& p) {
    g.fillRect(0, 0, S, S, p.paper);
    for (int row = 0; row < 11; ++row)
        for (int col = 0; col < 11; ++col) {
            const double x = 15 + col * 30 + (row % 2) * 15, y = 15 + row * 30;
            g.setBrush(tint(p, 0.2));
            g.drawEllipse(QPointF(x, y), 5.5, 5.5);
        }
}

void stripes(QPainter& g, const Palette& p) {
    g.fillRect(0, 0, S, S, p.paper);
    g.save();
    g.translate(S / 2.0, S / 2.0);
    g.rotate(-45);
    for (int x = -S; x < S; x += 40) {
        g.fillRect(QRectF(x, -S, 16, 2 * S), tint(p, 0.14));
        g.fillRect(QRectF(x + 24, -S, 4, 2 * S), pastel(p, 0.3));
    }
    g.restore();
}

void grid(QPainter& g, const Palette& p) {
    g.fillRect(0, 0, S, S, p.paper);
    g.setBrush(Qt::NoBrush);
    for (int i = 0; i <= S; i += 20) {
        const bool major = i % 100 == 0;
        g.setPen(QPen(tint(p, major ? 0.28 : 0.16), major ? 2.0 : 1.0));
        g.drawLine(QPointF(i, 0), QPointF(i, S));
        g.drawLine(QPointF(0, i), QPointF(S, i));
    }
}

void waves(QPainter& g, const Palette& p) {
    g.fillRect(0, 0, S, S, p.paper);
    for (int k = 0; k < 10; ++k) {
        QPainterPath band;
        const double base = k * 34.0;
        band.moveTo(0, S + 10);
        for (int x = 0; x <= S; x += 5)
            band.lineTo(x, base + 8 * std::sin((x + k * 37) * 2 * M_PI / 120.0));
        band.lineTo(S, S + 10);
        band.closeSubpath();
        fillPath(g, band, k % 2 ? tint(p, 0.05 + k * 0.018) : pastel(p, 0.1 + k * 0.02));
    }
}

void confetti(QPainter& g, const Palette& p, Paint::Rng& rng) {
    g.fillRect(0, 0, S, S, p.paper);
    const QColor colours[] = {pastel(p, 0.55), tint(p, 0.3), mix(p.paper, QColor("#FFD54F"), 0.5),
                              mix(p.paper, QColor("#4FC3F7"), 0.4),
                              mix(p.paper, QColor("#F06292"), 0.4)};
    for (int i = 0; i < 80; ++i) {
        const QPointF c(rng.uniform(-5, S + 5), rng.uniform(-5, S + 5));
        const QColor colour = colours[rng.below(5)];
        g.save();
        g.translate(c);
        g.rotate(rng.uniform(0, 360));
        switch (rng.below(3)) {
        case 0:
            fillPath(g, Paint::roundedRect(QRectF(-6, -2, 12, 4), 2), colour);
            break;
        case 1:
            fillPath(g, Paint::circle({0, 0}, 3.2), colour);
            break;
        default: {
            QPainterPath squiggle;
            squiggle.moveTo(-7, 0);
            squiggle.cubicTo(-3, -5, 3, 5, 7, 0);
            fillPath(g, Paint::stroked(squiggle, 2.4), colour);
        }
        }
        g.restore();
    }
}

void facets(QPainter& g, const Palette& p, Paint::Rng& rng) {
    const int n = 6;
    const double step = double(S) / n;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            const QPointF a(col * step, row * step), b((col + 1) * step, row * step),
                c(col * step, (row + 1) * step), d((col + 1) * step, (row + 1) * step);
            for (const auto& tri : {std::array{a, b, d}, std::array{a, d, c}}) {
                QPainterPath path;
                path.moveTo(tri[0]);
                path.lineTo(tri[1]);
                path.lineTo(tri[2]);
                path.closeSubpath();
                const double t = rng.uniform(0.0, 1.0);
                const QColor colour = mix(p.paper, mix(p.soft, tint(p, 0.22), t * 0.6), t);
                g.setPen(QPen(colour, 0.8));
                g.setBrush(colour);
                g.drawPath(path);
            }
        }
    g.setPen(Qt::NoPen);
}

void bubbles(QPainter& g, const Palette& p, Paint::Rng& rng) {
    QLinearGradient wash(0, 0, 0, S);
    wash.setColorAt(0, p.paper);
    wash.setColorAt(1, p.soft);
    g.fillRect(0, 0, S, S, wash);
    for (int i = 0; i < 26; ++i) {
        const QPointF c(rng.uniform(0, S), rng.uniform(0, S));
        const double r = rng.uniform(8, 38);
        g.setBrush(QColor(255, 255, 255, 120));
        g.setPen(QPen(tint(p, 0.26), 1.6));
        g.drawEllipse(c, r, r);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(255, 255, 255, 200));
        g.drawEllipse(c + QPointF(-r * 0.4, -r * 0.4), r * 0.18, r * 0.18);
    }
}

void honeycomb(QPainter& g, const Palette& p) {
    g.fillRect(0, 0, S, S, p.paper);
    const double r = 22, w = std::sqrt(3.0) * r;
    int index = 0;
    for (int row = -1; row < 10; ++row)
        for (int col = -1; col < 9; ++col, ++index) {
            const QPointF c(col * w + (row % 2 ? w / 2 : 0), row * r * 1.5);
            QPainterPath hex;
            for (int k = 0; k < 6; ++k) {
                const double a = (60 * k + 30) * M_PI / 180;
                const QPointF v(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
                if (k == 0)
                    hex.moveTo(v);
                else
                    hex.lineTo(v);
            }
            hex.closeSubpath();
            g.setBrush(index % 7 == 0 ? p.soft : p.paper);
            g.setPen(QPen(tint(p, 0.24), 2.0));
            g.drawPath(hex);
        }
    g.setPen(Qt::NoPen);
}

void scattered(QPainter& g, const Palette& p, Paint::Rng& rng, std::initializer_list<Icon> icons,
               double minSize, double maxSize, int count, double maxAngle) {
    const std::vector<Icon> list(icons);
    // A jittered grid spreads the glyphs evenly without visible rows.
    const int side = int(std::ceil(std::sqrt(double(count))));
    const double cell = double(S) / side;
    for (int i = 0; i < side * side; ++i) {
        const QPointF c((i % side + rng.uniform(0.2, 0.8)) * cell,
                        (i / side + rng.uniform(0.2, 0.8)) * cell);
        const Icon icon = list[std::size_t(rng.below(int(list.size())))];
        const QColor colour = rng.below(3) == 0 ? tint(p, 0.2) : pastel(p, rng.uniform(0.35, 0.5));
        fillPath(g,
                 placed(icon, c, rng.uniform(minSize, maxSize), rng.uniform(-maxAngle, maxAngle)),
                 colour);
    }
}

void chevrons(QPainter& g, const Palette& p) {
    g.fillRect(0, 0, S, S, p.paper);
    const QColor colours[] = {p.paper, pastel(p, 0.25), tint(p, 0.1), p.soft};
    for (int k = -1; k <= 9; ++k) {
        QPainterPath band;
        const double y = k * 32.0;
        band.moveTo(0, S + 40);
        for (int x = 0; x <= S; x += 30)
            band.lineTo(x, y + ((x / 30) % 2 ? 14 : -14));
        band.lineTo(S, S + 40);
        band.closeSubpath();
        fillPath(g, band, colours[(k + 4) % 4]);
    }
}

void plaid(QPainter& g, const Palette& p) {
    g.fillRect(0, 0, S, S, p.paper);
    QColor wide = p.accent;
    wide.setAlphaF(0.07f);
    QColor thin = p.accent2;
    thin.setAlphaF(0.22f);
    for (int i = 0; i < S; i += 75) {
        g.fillRect(QRectF(i, 0, 36, S), wide);
        g.fillRect(QRectF(0, i, S, 36), wide);
        g.fillRect(QRectF(i + 50, 0, 6, S), thin);
        g.fillRect(QRectF(0, i + 50, S, 6), thin);
    }
}

void glow(QPainter& g, const Palette& p) {
    g.fillRect(0, 0, S, S, p.paper);
    const struct {
        QPointF c;
        double r;
        QColor colour;
    } blobs[] = {{{40, 60}, 190, pastel(p, 0.55)},
                 {{270, 110}, 170, p.soft},
                 {{150, 290}, 200, mix(p.paper, QColor("#FFE082"), 0.5)}};
    for (const auto& b : blobs) {
        QRadialGradient rg(b.c, b.r);
        QColor edge = b.colour;
        edge.setAlpha(0);
        rg.setColorAt(0, b.colour);
        rg.setColorAt(1, edge);
        g.fillRect(0, 0, S, S, rg);
    }
}

void terrazzo(QPainter& g, const Palette& p, Paint::Rng& rng) {
    g.fillRect(0, 0, S, S, p.paper);
    const QColor colours[] = {pastel(p, 0.45), tint(p, 0.26), p.soft,
                              mix(p.paper, QColor("#BDBDBD"), 0.45)};
    for (int i = 0; i < 90; ++i) {
        const QPointF c(rng.uniform(0, S), rng.uniform(0, S));
        const double r = rng.uniform(3, 11);
        const int corners = 3 + rng.below(3);
        QPainterPath chip;
        const double start = rng.uniform(0, 2 * M_PI);
        for (int k = 0; k < corners; ++k) {
            const double a = start + k * 2 * M_PI / corners + rng.uniform(-0.3, 0.3);
            const double rr = r * rng.uniform(0.6, 1.0);
            const QPointF v(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
            if (k == 0)
                chip.moveTo(v);
            else
                chip.lineTo(v);
        }
        chip.closeSubpath();
        fillPath(g, chip, colours[rng.below(4)]);
    }
}

void snowflakes(QPainter& g, const Palette& p, Paint::Rng& rng) {
    QLinearGradient wash(0, 0, S, S);
    wash.setColorAt(0, p.soft);
    wash.setColorAt(1, p.paper);
    g.fillRect(0, 0, S, S, wash);
    scattered(g, p, rng, {Icon::Snowflake}, 18, 34, 36, 30);
}

void rays(QPainter& g, const Palette& p) {
    g.fillRect(0, 0, S, S, p.paper);
    const QPointF c(S / 2.0, S * 0.62);
    for (int k = 0; k < 24; k += 2) {
        QPainterPath wedge;
        wedge.moveTo(c);
        wedge.arcTo(QRectF(c.x() - 2 * S, c.y() - 2 * S, 4 * S, 4 * S), k * 15.0, 15.0);
        wedge.closeSubpath();
        fillPath(g, wedge, tint(p, 0.1));
    }
    QRadialGradient fade(c, S * 0.5);
    fade.setColorAt(0, p.paper);
    QColor clear = p.paper;
    clear.setAlpha(0);
    fade.setColorAt(1, clear);
    g.fillRect(0, 0, S, S, fade);
}

void contours(QPainter& g, const Palette& p) {
    g.fillRect(0, 0, S, S, p.paper);
    g.setBrush(Qt::NoBrush);
    const QPointF c(110, 130);
    for (int ring = 1; ring < 22; ++ring) {
        QPainterPath contour;
        const double base = ring * 14.0;
        for (int k = 0; k <= 90; ++k) {
            const double a = k * 2 * M_PI / 90;
            const double r = base + (4 + ring * 0.5) * std::sin(3 * a + ring * 0.35) +
                             3 * std::cos(5 * a - ring * 0.2);
            const QPointF v(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            if (k == 0)
                contour.moveTo(v);
            else
                contour.lineTo(v);
        }
        const bool major = ring % 4 == 0;
        g.setPen(QPen(tint(p, major ? 0.3 : 0.16), major ? 2.0 : 1.2));
        g.drawPath(contour);
    }
    g.setPen(Qt::NoPen);
}

void flowers(QPainter& g, const Palette& p, Paint::Rng& rng) {
    g.fillRect(0, 0, S, S, p.paper);
    const int side = 5;
    const double cell = double(S) / side;
    for (int i = 0; i < side * side; ++i) {
        const QPointF c((i % side + 0.5 + rng.uniform(-0.2, 0.2)) * cell,
                        (i / side + 0.5 + rng.uniform(-0.2, 0.2)) * cell);
        const double r = rng.uniform(10, 17);
        const double turn = rng.uniform(0, 72);
        const QColor petal = (i % 3 == 0) ? tint(p, 0.22) : pastel(p, 0.45);
        for (int k = 0; k < 5; ++k) {
            const double a = (turn + k * 72) * M_PI / 180;
            g.setBrush(petal);
            g.drawEllipse(QPointF(c.x() + r * 0.7 * std::cos(a), c.y() + r * 0.7 * std::sin(a)),
                          r * 0.5, r * 0.5);
        }
        g.setBrush(mix(p.paper, QColor("#FFD54F"), 0.6));
        g.drawEllipse(c, r * 0.32, r * 0.32);
    }
}

} // namespace

const char* patternKey(Pattern pattern) {
    static const char* const keys[] = {"dots",       "stripes",  "grid",      "waves",  "confetti",
                                       "facets",     "bubbles",  "honeycomb", "leaves", "stars",
                                       "hearts",     "chevrons", "plaid",     "glow",   "terrazzo",
                                       "snowflakes", "rays",     "contours",  "flowers"};
    return keys[int(pattern)];
}

QImage drawBackground(Pattern pattern, const Palette& palette) {
    QImage image = Paint::canvas(S, S, palette.paper);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    Paint::Rng rng(0x5EED0000u + unsigned(pattern) * 131u + unsigned(palette.key[0]));
    switch (pattern) {
    case Pattern::Dots:
        dots(g, palette);
        break;
    case Pattern::Stripes:
        stripes(g, palette);
        break;
    case Pattern::Grid:
        grid(g, palette);
        break;
    case Pattern::Waves:
        waves(g, palette);
        break;
    case Pattern::Confetti:
        confetti(g, palette, rng);
        break;
    case Pattern::Facets:
        facets(g, palette, rng);
        break;
    case Pattern::Bubbles:
        bubbles(g, palette, rng);
        break;
    case Pattern::Honeycomb:
        honeycomb(g, palette);
        break;
    case Pattern::Leaves:
        g.fillRect(0, 0, S, S, palette.paper);
        scattered(g, palette, rng, {Icon::Leaf}, 22, 36, 30, 180);
        break;
    case Pattern::Stars: {
        QLinearGradient wash(0, 0, S, S);
        wash.setColorAt(0, palette.paper);
        wash.setColorAt(1, palette.soft);
        g.fillRect(0, 0, S, S, wash);
        scattered(g, palette, rng, {Icon::Star, Icon::Sparkle}, 12, 26, 36, 25);
        break;
    }
    case Pattern::Hearts:
        g.fillRect(0, 0, S, S, palette.paper);
        scattered(g, palette, rng, {Icon::Heart}, 16, 30, 36, 25);
        break;
    case Pattern::Chevrons:
        chevrons(g, palette);
        break;
    case Pattern::Plaid:
        plaid(g, palette);
        break;
    case Pattern::Glow:
        glow(g, palette);
        break;
    case Pattern::Terrazzo:
        terrazzo(g, palette, rng);
        break;
    case Pattern::Snowflakes:
        snowflakes(g, palette, rng);
        break;
    case Pattern::Rays:
        rays(g, palette);
        break;
    case Pattern::Contours:
        contours(g, palette);
        break;
    case Pattern::Flowers:
        flowers(g, palette, rng);
        break;
    }
    g.end();
    return Paint::flattened(image);
}
