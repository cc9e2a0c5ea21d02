/*
 * Paints the still pictures that lie behind a code. drawBackground derives one set of light tones
 * from the palette, opens an antialiased painter without an outline and hands both to the painter
 * function of the chosen pattern. Patterns with random placement also share a generator seeded
 * from pattern and palette, so the order of draws decides the layout: an added or removed draw
 * shifts everything after it. Painters that set a pen for outlines or lines clear it again when
 * they finish.
 */
#include "Backgrounds.h"

#include "Icons.h"
#include "Paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>
#include <array>
#include <cmath>

using Paint::mix;

namespace {

// Edge length of the square canvas in pixels. Some painters scale with it, while others use fixed
// pitches and counts, such as 11 dots at 30 pixels, so a new size means checking that those still
// reach the far edges.
constexpr int S = kBackgroundSize;

// The colours of a picture behind the code. Readers see grey levels: every colour here
// is a light grey to them (a darker one stops a reader's local threshold from telling
// the light modules of a large code from its dark ones), and neighbouring colours differ
// by a few grey levels only, so the picture never adds edges a reader could take for
// modules. What the eye sees is the hue: the colours differ there.
struct Tones {
    // Listed from lightest to darkest. tones() fills this struct by position, so the field order
    // here and the value order there must change together.
    QColor paper, ground, soft, mid, strong;
    QColor warm, cool; // the light accent turned round the colour wheel
};

// Builds every tone from the one accent by fixing its luma and leaving the hue: paper at 0.95 down
// to strong at 0.82, a span of only 0.13. The two side hues sit at 0.845, the same as mid, so
// swapping one for another changes the hue and hardly the grey.
Tones tones(const Palette& p) {
    // Pastels, not neon: saturation is held back a little.
    QColor a = p.accent2.toHsl();
    // Qt reports hue -1 for a colour without one, such as a pure grey; 0 stands in for it and does
    // not show, because the saturation is 0 as well. The f suffix matters, since std::min needs
    // both arguments to be of the same type.
    a.setHslF(a.hslHueF() < 0 ? 0 : a.hslHueF(), std::min(a.hslSaturationF(), 0.72f),
              a.lightnessF());
    return {Paint::atLuma(a, 0.95),
            Paint::atLuma(a, 0.9),
            Paint::atLuma(a, 0.87),
            Paint::atLuma(a, 0.845),
            Paint::atLuma(a, 0.82),
            Paint::atLuma(Paint::turned(a, -50), 0.845),
            Paint::atLuma(Paint::turned(a, 50), 0.845)};
}

// Party colours at the grey level of the picture's motifs.
std::array<QColor, 5> party(const Palette& p) {
    // Four fixed hues plus the palette's own accent, which ties the mix to the theme. Callers draw
    // an index with below(5), so the array size and those calls must agree.
    return {Paint::atLuma(QColor("#F06292"), 0.82), Paint::atLuma(QColor("#4FC3F7"), 0.82),
            Paint::atLuma(QColor("#FFCA28"), 0.84), Paint::atLuma(QColor("#81C784"), 0.82),
            Paint::atLuma(p.accent2, 0.82)};
}

// Builds the icon in a box centred on the origin, so that it turns about its own middle.
// QTransform applies the last call first: the path is rotated, then moved to the centre.
QPainterPath placed(Icon icon, QPointF centre, double size, double degrees) {
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    return t.map(iconPath(icon, QRectF(-size / 2, -size / 2, size, size)));
}

void dots(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.ground);
    for (int row = 0; row < 11; ++row)
        for (int col = 0; col < 11; ++col) {
            // Odd rows shift by half the 30 pixel pitch: row 0 starts at (15, 15) and row 1 at
            // (30, 45), which gives a staggered layout.
            const double x = 15 + col * 30 + (row % 2) * 15, y = 15 + row * 30;
            g.setBrush(row % 2 ? t.warm : t.strong);
            g.drawEllipse(QPointF(x, y), 8, 8);
        }
}

void stripes(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.ground);
    g.save();
    // Turning about the middle lets strips from -S to S cover the corners too, since a corner lies
    // only about 0.71 S from the centre.
    g.translate(S / 2.0, S / 2.0);
    g.rotate(-45);
    // One period is 44 pixels: a 20 wide strip, a gap of 8, a thin strip of 5 and a gap of 11.
    for (int x = -S; x < S; x += 44) {
        g.fillRect(QRectF(x, -S, 20, 2 * S), t.strong);
        g.fillRect(QRectF(x + 28, -S, 5, 2 * S), t.cool);
    }
    g.restore();
}

void grid(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.paper);
    g.setBrush(Qt::NoBrush);
    for (int i = 0; i <= S; i += 15) {
        // Every fifth line is a major one, as 75 is five steps of 15. It differs mainly by width
        // and only by 0.03 in luma.
        const bool major = i % 75 == 0;
        g.setPen(QPen(major ? Paint::atLuma(t.cool, 0.88) : Paint::atLuma(t.cool, 0.91),
                      major ? 2.2 : 1.2));
        g.drawLine(QPointF(i, 0), QPointF(i, S));
        g.drawLine(QPointF(0, i), QPointF(S, i));
    }
    g.setPen(Qt::NoPen);
}

void waves(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.paper);
    const QColor bands[] = {t.ground, t.soft, t.mid, t.cool};
    // Each band is filled from its crest line to below the canvas, so the next one covers all but
    // a strip about 34 pixels high. Drawing must go from top to bottom.
    for (int k = 0; k < 10; ++k) {
        QPainterPath band;
        const double base = k * 34.0;
        band.moveTo(0, S + 10);
        // The wave repeats every 150 pixels, and each band is shifted by 37 so that crests do not
        // line up. For k = 1 at x = 0 the sine is almost 1, which puts the edge at 34 + 10 = 44.
        for (int x = 0; x <= S; x += 5)
            band.lineTo(x, base + 10 * std::sin((x + k * 37) * 2 * M_PI / 150.0));
        band.lineTo(S, S + 10);
        band.closeSubpath();
        g.fillPath(band, bands[k % 4]);
    }
}

void confetti(QPainter& g, const Palette& p, const Tones& t, Paint::Rng& rng) {
    g.fillRect(0, 0, S, S, t.ground);
    const auto colours = party(p);
    for (int i = 0; i < 90; ++i) {
        // Centres may fall 5 pixels outside, so pieces are also cut by the border instead of
        // leaving an empty margin.
        const QPointF c(rng.uniform(-5, S + 5), rng.uniform(-5, S + 5));
        const QColor colour = colours[std::size_t(rng.below(5))];
        // Each piece is drawn around the origin in its own moved and turned system; without save
        // and restore the transforms would add up from piece to piece.
        g.save();
        g.translate(c);
        g.rotate(rng.uniform(0, 360));
        switch (rng.below(3)) {
        case 0:
            g.fillPath(Paint::roundedRect(QRectF(-8, -2.5, 16, 5), 2), colour);
            break;
        case 1:
            g.fillPath(Paint::circle({0, 0}, 4.2), colour);
            break;
        default: {
            QPainterPath squiggle;
            squiggle.moveTo(-9, 0);
            squiggle.cubicTo(-4, -6, 4, 6, 9, 0);
            g.fillPath(Paint::stroked(squiggle, 3), colour);
        }
        }
        g.restore();
    }
}

void facets(QPainter& g, const Tones& t, Paint::Rng& rng) {
    const int n = 5;
    const double step = double(S) / n;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            // Corners are top left, top right, bottom left and bottom right. Both triangles share
            // the diagonal from a to d, so together they fill the cell exactly.
            const QPointF a(col * step, row * step), b((col + 1) * step, row * step),
                c(col * step, (row + 1) * step), d((col + 1) * step, (row + 1) * step);
            for (const auto& tri : {std::array{a, b, d}, std::array{a, d, c}}) {
                QPainterPath path;
                path.moveTo(tri[0]);
                path.lineTo(tri[1]);
                path.lineTo(tri[2]);
                path.closeSubpath();
                // Lighter toward the top left, as if lit from there.
                const double light = (tri[1].x() + tri[2].y()) / (2.0 * S);
                // Both triangles of a cell get the same light value, and the random factor tells
                // them apart. In the first cell light is (S/5 + S/5) / 2S = 0.2, so shade lies
                // between 0.1 and 0.2; in the last cell light is 1 and shade reaches from 0.5 to
                // 1.
                const double shade = light * rng.uniform(0.5, 1.0);
                const QColor colour =
                    mix(mix(t.ground, t.warm, shade), t.cool, rng.uniform(0, 0.6));
                // A thin outline in the fill colour covers the hairline seams that antialiasing
                // leaves between neighbouring triangles.
                g.setPen(QPen(colour, 0.8));
                g.setBrush(colour);
                g.drawPath(path);
            }
        }
    g.setPen(Qt::NoPen);
}

void bubbles(QPainter& g, const Tones& t, Paint::Rng& rng) {
    QLinearGradient wash(0, 0, 0, S);
    wash.setColorAt(0, t.ground);
    wash.setColorAt(1, t.mid);
    g.fillRect(0, 0, S, S, wash);
    for (int i = 0; i < 22; ++i) {
        const QPointF c(rng.uniform(0, S), rng.uniform(0, S));
        const double r = rng.uniform(10, 42);
        // The fill is opaque, so a later bubble hides what it overlaps.
        g.setBrush(t.paper);
        g.setPen(QPen(t.cool, 2.2));
        g.drawEllipse(c, r, r);
        g.setPen(Qt::NoPen);
        g.setBrush(Qt::white);
        // The highlight sits up and left at about 0.57 r from the centre with radius 0.2 r, so it
        // stays inside the bubble at any size.
        g.drawEllipse(c + QPointF(-r * 0.4, -r * 0.4), r * 0.2, r * 0.2);
    }
}

void honeycomb(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.ground);
    // The hexagons stand on a corner: they are sqrt(3) * r wide, about 41.6 pixels, and rows lie
    // 1.5 r = 36 pixels apart, which makes the sides meet without gaps.
    const double r = 24, w = std::sqrt(3.0) * r;
    int index = 0;
    // Starting at -1 fills the cut cells along the top and left edges.
    for (int row = -1; row < 10; ++row)
        for (int col = -1; col < 9; ++col, ++index) {
            // Every other row moves by half a width. Row -1 is shifted as well, because -1 % 2 is
            // -1 in C++ and counts as true.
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
            // Spreads the tinted cells in a regular pattern: two of the five remainders get a
            // tint, the rest stay plain. The 7 keeps the sum from going negative, since the first
            // cell gives -3 - 2 + 7 = 2.
            const int pick = (row * 3 + col * 2 + 7) % 5;
            g.setBrush(pick == 0 ? t.warm : pick == 1 ? t.soft : t.ground);
            g.setPen(QPen(t.mid, 2.0));
            g.drawPath(hex);
        }
    g.setPen(Qt::NoPen);
}

// Glyphs on a jittered grid: spread evenly without visible rows.
void scattered(QPainter& g, const Tones& t, Paint::Rng& rng, std::initializer_list<Icon> icons,
               double minSize, double maxSize, int count, double maxAngle,
               const std::vector<QColor>& colours = {}) {
    // An initializer_list has no index operator, so the icons are copied to a vector from which
    // one can be drawn by number.
    const std::vector<Icon> list(icons);
    // count is a lower bound: it is rounded up to a full square, so 30 gives a side of 6 and 36
    // glyphs, the same as asking for 36.
    const int side = int(std::ceil(std::sqrt(double(count))));
    const double cell = double(S) / side;
    for (int i = 0; i < side * side; ++i) {
        // The centre stays within the middle 60 % of its own cell, which keeps neighbours from
        // landing on the same spot.
        const QPointF c((i % side + rng.uniform(0.2, 0.8)) * cell,
                        (i / side + rng.uniform(0.2, 0.8)) * cell);
        const Icon icon = list[std::size_t(rng.below(int(list.size())))];
        // Without a colour list, about one glyph in three is warm and the others are strong. With
        // a list, each entry is equally likely.
        const QColor colour = !colours.empty()
                                  ? colours[std::size_t(rng.below(int(colours.size())))]
                                  : (rng.below(3) == 0 ? t.warm : t.strong);
        g.fillPath(placed(icon, c, rng.uniform(minSize, maxSize), rng.uniform(-maxAngle, maxAngle)),
                   colour);
    }
}

void chevrons(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.paper);
    const QColor colours[] = {t.ground, t.soft, t.strong, t.warm};
    // Starts one band above the canvas, as the zigzag moves each edge by 15 pixels either way.
    for (int k = -1; k <= 9; ++k) {
        QPainterPath band;
        const double y = k * 36.0;
        band.moveTo(0, S + 40);
        for (int x = 0; x <= S; x += 30)
            band.lineTo(x, y + ((x / 30) % 2 ? 15 : -15));
        band.lineTo(S, S + 40);
        band.closeSubpath();
        // Adding 4 keeps the index valid for k = -1, which picks entry 3.
        g.fillPath(band, colours[(k + 4) % 4]);
    }
}

// Gingham: two bands crossing, stronger where they meet.
void plaid(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.paper);
    for (int i = 0; i < S; i += 50) {
        g.fillRect(QRectF(i, 0, 25, S), t.soft);
        g.fillRect(QRectF(0, i, S, 25), t.soft);
    }
    // The tones are opaque, so crossing bands would not darken by themselves; the squares where
    // they meet are painted over in the stronger tone.
    for (int i = 0; i < S; i += 50)
        for (int j = 0; j < S; j += 50)
            g.fillRect(QRectF(i, j, 25, 25), t.strong);
    // The 2 pixel thread starts at 37 and so runs down the middle of the open gap from 25 to 50.
    for (int i = 37; i < S; i += 50) {
        g.fillRect(QRectF(i, 0, 2, S), t.warm);
        g.fillRect(QRectF(0, i, S, 2), t.warm);
    }
}

// Soft light: large blurred patches of the accent and its neighbours.
void glow(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.ground);
    const struct {
        QPointF c;
        double r;
        QColor colour;
    } blobs[] = {{{40, 50}, 200, t.strong}, {{280, 90}, 180, t.warm}, {{150, 300}, 210, t.cool}};
    for (const auto& b : blobs) {
        QRadialGradient rg(b.c, b.r);
        // The outer stop is the same colour at alpha 0, so the patch fades into what lies below.
        // Beyond the radius Qt repeats that last stop, which is why filling the whole canvas
        // leaves the rest unchanged.
        QColor edge = b.colour;
        edge.setAlpha(0);
        rg.setColorAt(0, b.colour);
        rg.setColorAt(1, edge);
        g.fillRect(0, 0, S, S, rg);
    }
}

// A smooth diagonal sweep from one neighbour of the accent to the other.
void aurora(QPainter& g, const Tones& t) {
    QLinearGradient sweep(0, 0, S, S);
    sweep.setColorAt(0, t.warm);
    sweep.setColorAt(0.5, t.soft);
    sweep.setColorAt(1, t.cool);
    g.fillRect(0, 0, S, S, sweep);
    QRadialGradient shine(QPointF(S * 0.3, S * 0.25), S * 0.5);
    QColor light = t.paper;
    light.setAlpha(170);
    shine.setColorAt(0, light);
    // setColorAt has already stored the first stop, so the same variable can be reused for the
    // clear one.
    light.setAlpha(0);
    shine.setColorAt(1, light);
    g.fillRect(0, 0, S, S, shine);
}

void terrazzo(QPainter& g, const Tones& t, Paint::Rng& rng) {
    g.fillRect(0, 0, S, S, t.paper);
    const QColor colours[] = {t.strong, t.warm, t.cool, Paint::atLuma(QColor("#9E9E9E"), 0.84)};
    for (int i = 0; i < 80; ++i) {
        const QPointF c(rng.uniform(0, S), rng.uniform(0, S));
        const double r = rng.uniform(4, 14);
        const int corners = 3 + rng.below(3);
        QPainterPath chip;
        const double start = rng.uniform(0, 2 * M_PI);
        for (int k = 0; k < corners; ++k) {
            // Corners are at least 2 * pi / 5, about 1.26 radians, apart before the jitter. Two
            // neighbours can close in by 0.6 at most, so they keep their order and the outline
            // does not cross itself.
            const double a = start + k * 2 * M_PI / corners + rng.uniform(-0.3, 0.3);
            const double rr = r * rng.uniform(0.6, 1.0);
            const QPointF v(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
            if (k == 0)
                chip.moveTo(v);
            else
                chip.lineTo(v);
        }
        chip.closeSubpath();
        g.fillPath(chip, colours[rng.below(4)]);
    }
}

void rays(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.ground);
    const QPointF c(S / 2.0, S * 0.55);
    // Steps of two leave a 15 degree gap after each 15 degree wedge: 12 wedges around the full
    // circle.
    for (int k = 0; k < 24; k += 2) {
        QPainterPath wedge;
        wedge.moveTo(c);
        // The arc has a radius of 2 S, far beyond the farthest corner, so its curved end is never
        // seen.
        wedge.arcTo(QRectF(c.x() - 2 * S, c.y() - 2 * S, 4 * S, 4 * S), k * 15.0, 15.0);
        wedge.closeSubpath();
        g.fillPath(wedge, t.strong);
    }
    // A glow of paper over the hub softens the point where all the wedges meet.
    QRadialGradient fade(c, S * 0.45);
    fade.setColorAt(0, t.paper);
    QColor clear = t.paper;
    clear.setAlpha(0);
    fade.setColorAt(1, clear);
    g.fillRect(0, 0, S, S, fade);
}

void contours(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.ground);
    g.setBrush(Qt::NoBrush);
    const QPointF c(110, 130);
    for (int ring = 1; ring < 22; ++ring) {
        QPainterPath contour;
        const double base = ring * 14.0;
        // 91 points, 4 degrees apart, with the last on top of the first. The ring closes without a
        // jump because the waves below use whole multiples of the angle, 3 and 5.
        for (int k = 0; k <= 90; ++k) {
            const double a = k * 2 * M_PI / 90;
            // The wobble grows with the ring number, and its phase drifts so that neighbouring
            // rings are similar but not equal. For ring 1 the radius is 14 with at most 4.5 + 3 of
            // wobble, so it stays above 6 and never reaches the centre.
            const double r = base + (4 + ring * 0.5) * std::sin(3 * a + ring * 0.35) +
                             3 * std::cos(5 * a - ring * 0.2);
            const QPointF v(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            if (k == 0)
                contour.moveTo(v);
            else
                contour.lineTo(v);
        }
        const bool major = ring % 4 == 0;
        g.setPen(QPen(major ? t.cool : t.mid, major ? 2.6 : 1.6));
        g.drawPath(contour);
    }
    g.setPen(Qt::NoPen);
}

void flowers(QPainter& g, const Tones& t, Paint::Rng& rng) {
    g.fillRect(0, 0, S, S, t.ground);
    const int side = 5;
    const double cell = double(S) / side;
    const QColor centre = Paint::atLuma(QColor("#FFD54F"), 0.86);
    for (int i = 0; i < side * side; ++i) {
        const QPointF c((i % side + 0.5 + rng.uniform(-0.2, 0.2)) * cell,
                        (i / side + 0.5 + rng.uniform(-0.2, 0.2)) * cell);
        const double r = rng.uniform(12, 20);
        // Five petals repeat every 72 degrees, so a larger turn would add no new positions.
        const double turn = rng.uniform(0, 72);
        const QColor petal = (i % 3 == 0) ? t.warm : t.strong;
        for (int k = 0; k < 5; ++k) {
            const double a = (turn + k * 72) * M_PI / 180;
            g.setBrush(petal);
            g.drawEllipse(QPointF(c.x() + r * 0.7 * std::cos(a), c.y() + r * 0.7 * std::sin(a)),
                          r * 0.5, r * 0.5);
        }
        // Drawn after the petals: their inner edges end 0.2 r from the centre, and this disc of
        // 0.32 r covers the hole between them.
        g.setBrush(centre);
        g.drawEllipse(c, r * 0.32, r * 0.32);
    }
}

// Wi-Fi signal: rings spreading from a corner.
void signal(QPainter& g, const Tones& t) {
    g.fillRect(0, 0, S, S, t.ground);
    const QPointF origin(-20, S + 20);
    const QColor bands[] = {t.strong, t.soft};
    // Full discs are drawn from the largest down, so each one leaves only a 26 pixel ring of the
    // one before. In the other order the largest would hide them all.
    for (int k = 16; k >= 1; --k) {
        const double r = k * 26.0;
        g.setBrush(k % 2 ? bands[0] : bands[1]);
        g.drawEllipse(origin, r, r);
    }
    g.setBrush(t.strong);
    g.drawEllipse(origin, 26.0, 26.0);
}

// Woven linen: fine light threads over paper.
void linen(QPainter& g, const Tones& t, Paint::Rng& rng) {
    g.fillRect(0, 0, S, S, mix(t.paper, t.ground, 0.6));
    // Threads are 1.5 pixels wide at a pitch of 3. Drawing one upright and one level thread in
    // turn, instead of all of one kind first, changes which lies on top across the picture.
    for (int i = 0; i < S; i += 3) {
        QColor thread = rng.below(2) ? t.soft : t.paper;
        thread.setAlphaF(float(rng.uniform(0.35, 0.8)));
        g.fillRect(QRectF(i, 0, 1.5, S), thread);
        thread = rng.below(2) ? t.soft : t.paper;
        thread.setAlphaF(float(rng.uniform(0.35, 0.8)));
        g.fillRect(QRectF(0, i, S, 1.5), thread);
    }
}

void bokeh(QPainter& g, const Tones& t, Paint::Rng& rng) {
    QLinearGradient wash(0, 0, S, S);
    wash.setColorAt(0, t.ground);
    wash.setColorAt(1, t.soft);
    g.fillRect(0, 0, S, S, wash);
    const QColor colours[] = {t.strong, t.warm, t.cool, t.paper};
    for (int i = 0; i < 26; ++i) {
        const QPointF c(rng.uniform(0, S), rng.uniform(0, S));
        const double r = rng.uniform(14, 40);
        QColor colour = colours[rng.below(4)];
        // Discs are partly transparent, so overlaps blend into new tones instead of hiding each
        // other.
        colour.setAlphaF(float(rng.uniform(0.5, 0.85)));
        g.setBrush(colour);
        g.drawEllipse(c, r, r);
    }
}

// Memphis: squiggles, triangles, rings and dots in party colours.
void memphis(QPainter& g, const Palette& p, const Tones& t, Paint::Rng& rng) {
    g.fillRect(0, 0, S, S, t.ground);
    const auto colours = party(p);
    const int side = 6;
    const double cell = double(S) / side;
    for (int i = 0; i < side * side; ++i) {
        const QPointF c((i % side + rng.uniform(0.25, 0.75)) * cell,
                        (i / side + rng.uniform(0.25, 0.75)) * cell);
        const QColor colour = colours[std::size_t(rng.below(5))];
        g.save();
        g.translate(c);
        g.rotate(rng.uniform(0, 360));
        switch (rng.below(4)) {
        case 0: {
            QPainterPath squiggle;
            squiggle.moveTo(-16, 0);
            // Four arcs of 8 pixels run from -16 to 16, with the control point at -7 and 7 in
            // turn. The first goes from -16 over (-12, -7) to -8.
            for (int k = 0; k < 4; ++k)
                squiggle.quadTo(-12 + k * 8, k % 2 ? 7 : -7, -8 + k * 8, 0);
            g.fillPath(Paint::stroked(squiggle, 3.5), colour);
            break;
        }
        case 1: {
            QPainterPath tri;
            tri.moveTo(0, -11);
            tri.lineTo(10, 8);
            tri.lineTo(-10, 8);
            tri.closeSubpath();
            g.fillPath(tri, colour);
            break;
        }
        case 2: {
            QPainterPath ring;
            ring.addEllipse(QPointF(0, 0), 9, 9);
            g.fillPath(Paint::stroked(ring, 3.5), colour);
            break;
        }
        default:
            g.fillPath(Paint::roundedRect(QRectF(-12, -3, 24, 6), 3), colour);
        }
        g.restore();
    }
}

} // namespace

// The enum value is the index into this table, so the keys must stay in the order of Pattern, and
// a new pattern needs its entry at the matching place. The key need not equal the enum name: Plaid
// is "gingham".
const char* patternKey(Pattern pattern) {
    static const char* const keys[] = {
        "dots",      "stripes",    "grid",    "waves",    "confetti", "facets",  "bubbles",
        "honeycomb", "leaves",     "stars",   "hearts",   "chevrons", "gingham", "glow",
        "terrazzo",  "snowflakes", "rays",    "contours", "flowers",  "aurora",  "signal",
        "linen",     "bokeh",      "memphis", "coins",    "treats"};
    return keys[int(pattern)];
}

// Returns the finished picture for one pattern and palette. A new pattern needs a case here as
// well as a key in patternKey; with no matching case the result would be plain paper.
QImage drawBackground(Pattern pattern, const Palette& palette) {
    const Tones t = tones(palette);
    QImage image = Paint::canvas(S, S, t.paper);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    // The seed depends only on the pattern and the first character of the palette key, so a
    // repeated run gives the same layout. Palettes whose keys start with the same character share
    // a layout and differ in colour only.
    Paint::Rng rng(0x5EED0000u + unsigned(pattern) * 131u + unsigned(palette.key[0]));
    switch (pattern) {
    case Pattern::Dots:
        dots(g, t);
        break;
    case Pattern::Stripes:
        stripes(g, t);
        break;
    case Pattern::Grid:
        grid(g, t);
        break;
    case Pattern::Waves:
        waves(g, t);
        break;
    case Pattern::Confetti:
        confetti(g, palette, t, rng);
        break;
    case Pattern::Facets:
        facets(g, t, rng);
        break;
    case Pattern::Bubbles:
        bubbles(g, t, rng);
        break;
    case Pattern::Honeycomb:
        honeycomb(g, t);
        break;
    case Pattern::Leaves:
        g.fillRect(0, 0, S, S, t.ground);
        // Leaves may point in any direction, hence 180 degrees; the other glyph patterns tilt by
        // at most 25 or 30 so that their icons stay upright.
        scattered(g, t, rng, {Icon::Leaf}, 26, 42, 30, 180);
        break;
    case Pattern::Stars: {
        QLinearGradient wash(0, 0, S, S);
        wash.setColorAt(0, t.ground);
        wash.setColorAt(1, t.soft);
        g.fillRect(0, 0, S, S, wash);
        scattered(g, t, rng, {Icon::Star, Icon::Sparkle}, 16, 30, 36, 25);
        break;
    }
    case Pattern::Hearts:
        g.fillRect(0, 0, S, S, t.ground);
        scattered(g, t, rng, {Icon::Heart}, 20, 34, 36, 25);
        break;
    case Pattern::Chevrons:
        chevrons(g, t);
        break;
    case Pattern::Plaid:
        plaid(g, t);
        break;
    case Pattern::Glow:
        glow(g, t);
        break;
    case Pattern::Terrazzo:
        terrazzo(g, t, rng);
        break;
    case Pattern::Snowflakes: {
        QLinearGradient wash(0, 0, S, S);
        wash.setColorAt(0, t.soft);
        wash.setColorAt(1, t.ground);
        g.fillRect(0, 0, S, S, wash);
        // Here the glyphs are lighter than the wash behind them, the reverse of the other glyph
        // patterns, so an explicit colour list replaces the default tones.
        scattered(g, t, rng, {Icon::Snowflake}, 22, 38, 36, 30, {QColor(Qt::white), t.paper});
        break;
    }
    case Pattern::Rays:
        rays(g, t);
        break;
    case Pattern::Contours:
        contours(g, t);
        break;
    case Pattern::Flowers:
        flowers(g, t, rng);
        break;
    case Pattern::Aurora:
        aurora(g, t);
        break;
    case Pattern::Signal:
        signal(g, t);
        break;
    case Pattern::Linen:
        linen(g, t, rng);
        break;
    case Pattern::Bokeh:
        bokeh(g, t, rng);
        break;
    case Pattern::Memphis:
        memphis(g, palette, t, rng);
        break;
    case Pattern::Coins:
        g.fillRect(0, 0, S, S, t.ground);
        scattered(g, t, rng, {Icon::Coin, Icon::Tag, Icon::Bag, Icon::Cart}, 22, 34, 30, 30);
        break;
    case Pattern::Treats:
        g.fillRect(0, 0, S, S, t.ground);
        scattered(g, t, rng, {Icon::Coffee, Icon::Cake, Icon::Cutlery}, 24, 36, 30, 30);
        break;
    }
    // The painter would otherwise stay active on the image until the function returns, which is
    // after flattened() has read it.
    g.end();
    return Paint::flattened(image);
}
