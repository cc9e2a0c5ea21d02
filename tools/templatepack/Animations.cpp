/*
 * Draws looping background animations as lists of evenly spaced frames. For each motion a builder
 * picks its colours and random particles once and returns a Scene, a closure that paints the whole
 * picture for a loop position t. drawAnimation seeds the generator, gets the closure from scene
 * and calls it once per frame on a new canvas. The closures hold copies of what they need and
 * change none of it, so a frame depends on t alone. A term that moves by whole periods while t
 * goes from 0 to 1 runs on from the last frame into the first without a jump.
 */
#include "Animations.h"

#include "Icons.h"
#include "Paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <functional>

using Paint::mix;

namespace {

// The side of the square canvas as a double, so that divisions such as S / 2 keep their fraction.
constexpr double S = kAnimationSize;
// One full turn in radians: sin(Tau * n) has the same value for every whole n, which is what lets
// the sways close their loop.
constexpr double Tau = 2 * M_PI;

// Something that moves: where it starts, how it varies, how fast it loops.
struct Particle {
    // The position is in canvas units, and phase is a fraction of a turn between 0 and 1. Spin
    // lies between -1 and 1; several scenes use only its sign as a direction of turning, while
    // fireworks uses its value as an angle. Kind is 0, 1 or 2 and picks a shape where a scene has
    // several.
    double x, y, size, phase, spin;
    int speed; // whole turns per loop, so the last frame meets the first
    int kind;
    QColor colour;
};

// The braces evaluate the random draws from left to right, so a given seed gives the same
// particles. Adding, removing or reordering a draw changes every particle after it. The colour
// list must not be empty, since an index into it is drawn.
std::vector<Particle> particles(Paint::Rng& rng, int count, double minSize, double maxSize,
                                const std::vector<QColor>& colours, int maxSpeed = 2) {
    std::vector<Particle> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        out.push_back({rng.uniform(0, S), rng.uniform(0, S), rng.uniform(minSize, maxSize),
                       rng.uniform(0, 1), rng.uniform(-1, 1), 1 + rng.below(maxSpeed), rng.below(3),
                       colours[std::size_t(rng.below(int(colours.size())))]});
    return out;
}

// Position along a wrapped track of length `span` starting at `start`.
double wrap(double start, double travel, double span) {
    // fmod keeps the sign of its first argument, so a negative result is moved up by one span.
    // With a span of 250, start 100 and travel 200 give 50, and a sum of -30 gives 220.
    double v = std::fmod(start + travel, span);
    return v < 0 ? v + span : v;
}

void wash(QPainter& g, const QColor& top, const QColor& bottom) {
    QLinearGradient lg(0, 0, 0, S);
    lg.setColorAt(0, top);
    lg.setColorAt(1, bottom);
    g.fillRect(QRectF(0, 0, S, S), lg);
}

// QTransform applies the step added last first: the shape is narrowed along its own x axis, then
// turned, then moved into place. Shapes have to be drawn around the origin, or they would swing
// about a point outside themselves.
QPainterPath placed(const QPainterPath& shape, QPointF at, double degrees, double scaleX = 1) {
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotate(degrees);
    t.scale(scaleX, 1);
    return t.map(shape);
}

QColor pastel(const Palette& p, double t) {
    return mix(p.paper, p.accent2, t);
}

// Party colours at one grey level: a code laid over them sees a flat light ground.
std::vector<QColor> party(const Palette& p) {
    std::vector<QColor> colours;
    for (const QColor& c : {QColor("#F06292"), QColor("#4FC3F7"), QColor("#FFD54F"),
                            QColor("#81C784"), QColor("#BA68C8"), p.accent2})
        colours.push_back(Paint::atLuma(c, 0.84));
    return colours;
}

using Scene = std::function<void(QPainter&, double t)>;

Scene snow(const Palette& p, Paint::Rng& rng) {
    auto flakes = particles(rng, 46, 2.5, 7, {Qt::white});
    return [p, flakes](QPainter& g, double t) {
        wash(g, mix(p.soft, p.accent2, 0.25), p.paper);
        for (const auto& f : flakes) {
            // The track is 30 longer than the canvas and starts 15 above it, so a flake jumps from
            // bottom to top while out of sight. A whole speed makes it travel whole tracks per
            // loop.
            const double y = wrap(f.y, t * f.speed * (S + 30), S + 30) - 15;
            const double x = f.x + 8 * std::sin(Tau * (t * f.speed + f.phase));
            // The icon has a fixed side of 18, so size only decides which flakes get it: those of
            // kind 0 above 5. The others are dots whose radius follows their size.
            if (f.kind == 0 && f.size > 5)
                g.fillPath(placed(iconPath(Icon::Snowflake, QRectF(-9, -9, 18, 18)), {x, y},
                                  360 * t * (f.spin > 0 ? 1 : -1)),
                           Qt::white);
            else
                g.fillPath(Paint::circle({x, y}, f.size * 0.55), QColor(255, 255, 255, 235));
        }
    };
}

Scene rising(const Palette& p, Paint::Rng& rng, Icon icon, int count, double minSize,
             double maxSize, std::vector<QColor> colours) {
    auto items = particles(rng, count, minSize, maxSize, colours);
    return [p, items, icon](QPainter& g, double t) {
        wash(g, p.paper, p.soft);
        for (const auto& h : items) {
            // Subtracting the wrapped travel turns the fall into a rise from S + 20 to -20. With
            // h.y = 0 and speed 1, an item is at S + 20 for t = 0 and at S / 2 for t = 0.5.
            const double y = S + 20 - wrap(h.y, t * h.speed * (S + 40), S + 40);
            const double x = h.x + 10 * std::sin(Tau * (t * h.speed + h.phase));
            // Two beats per loop, between 0.92 and 1.08 of the item's size. Phase keeps the items
            // from beating together.
            const double pulse = 1 + 0.08 * std::sin(Tau * (2 * t + h.phase));
            const double side = h.size * pulse;
            g.fillPath(placed(iconPath(icon, QRectF(-side / 2, -side / 2, side, side)), {x, y},
                              12 * std::sin(Tau * (t + h.phase))),
                       h.colour);
        }
    };
}

Scene confetti(const Palette& p, Paint::Rng& rng) {
    auto pieces = particles(rng, 56, 8, 14, party(p));
    return [p, pieces](QPainter& g, double t) {
        wash(g, p.paper, mix(p.paper, p.soft, 0.6));
        for (const auto& c : pieces) {
            const double y = wrap(c.y, t * c.speed * (S + 20), S + 20) - 10;
            const double x = c.x + 6 * std::sin(Tau * (t + c.phase));
            const double flip = std::cos(Tau * (t * 2 + c.phase));
            const double angle = 360 * (c.phase + t * (c.spin > 0 ? 1 : -1));
            QPainterPath shape;
            if (c.kind == 0)
                shape =
                    Paint::roundedRect(QRectF(-c.size / 2, -c.size / 5, c.size, c.size / 2.5), 1.5);
            else if (c.kind == 1)
                shape = Paint::circle({0, 0}, c.size / 3);
            else
                shape = Paint::star({0, 0}, c.size / 2, c.size / 4.5, 4);
            // The cosine narrows the piece as if it tumbled. The floor of 0.25 keeps it from
            // shrinking to nothing when edge on, where the cosine passes through zero.
            g.fillPath(placed(shape, {x, y}, angle, std::max(0.25, std::abs(flip))), c.colour);
        }
    };
}

Scene bubbles(const Palette& p, Paint::Rng& rng) {
    auto items = particles(rng, 26, 6, 22, {pastel(p, 0.4)});
    return [p, items](QPainter& g, double t) {
        wash(g, mix(p.soft, p.accent2, 0.2), p.paper);
        for (const auto& b : items) {
            // The margin of 30 is wider than the largest radius of 22, so a bubble has left the
            // top before it comes back at the bottom.
            const double y = S + 30 - wrap(b.y, t * b.speed * (S + 60), S + 60);
            const double x = b.x + 6 * std::sin(Tau * (2 * t + b.phase));
            g.setBrush(QColor(255, 255, 255, 110));
            g.setPen(QPen(b.colour, 1.8));
            g.drawEllipse(QPointF(x, y), b.size, b.size);
            // The highlight at the upper left has no outline, so the pen is switched off before it
            // is drawn. The next bubble sets its own pen again.
            g.setPen(Qt::NoPen);
            g.setBrush(QColor(255, 255, 255, 220));
            g.drawEllipse(QPointF(x - b.size * 0.38, y - b.size * 0.38), b.size * 0.2,
                          b.size * 0.2);
        }
    };
}

Scene twinkle(const Palette& p, Paint::Rng& rng) {
    auto stars = particles(rng, 30, 6, 16,
                           {pastel(p, 0.4), mix(p.paper, QColor("#FFD54F"), 0.5), Qt::white});
    return [p, stars](QPainter& g, double t) {
        wash(g, mix(p.soft, p.accent2, 0.3), p.paper);
        for (const auto& s : stars) {
            const double glow = 0.5 + 0.5 * std::sin(Tau * (t * s.speed + s.phase));
            // The radius stays between 0.45 and 1 times the size, so a star dims by shrinking but
            // does not vanish: size 10 moves between 4.5 and 10. The stars keep their place, and a
            // whole speed brings the glow back to its start.
            const double r = s.size * (0.45 + 0.55 * glow);
            const QPainterPath shape = s.kind == 0 ? Paint::star({s.x, s.y}, r, r * 0.42, 5)
                                                   : Paint::star({s.x, s.y}, r, r * 0.22, 4);
            g.fillPath(shape, s.colour);
        }
    };
}

Scene sunburst(const Palette& p) {
    return [p](QPainter& g, double t) {
        g.fillRect(QRectF(0, 0, S, S), p.paper);
        const QPointF c(S / 2, S / 2);
        // Sixteen rays: a turn of two rays (45 degrees) per loop meets the first frame.
        const double turn = 45 * t;
        // The step of two fills every other slot, which gives eight coloured wedges with eight
        // gaps of paper between them.
        for (int k = 0; k < 16; k += 2) {
            QPainterPath wedge;
            wedge.moveTo(c);
            // The arc's radius is S, while a corner lies only about 0.71 S from the centre, so the
            // wedges reach past the canvas edge at any angle.
            wedge.arcTo(QRectF(c.x() - S, c.y() - S, 2 * S, 2 * S), turn + k * 22.5, 22.5);
            wedge.closeSubpath();
            g.fillPath(wedge, mix(p.paper, p.accent2, 0.3));
        }
        QRadialGradient core(c, S * 0.42);
        core.setColorAt(0, mix(p.paper, QColor("#FFF59D"), 0.8));
        // Paper colour with zero alpha lets the glow fade towards the paper. Qt's own transparent
        // colour is black underneath and could darken the fade.
        QColor clear = p.paper;
        clear.setAlpha(0);
        core.setColorAt(1, clear);
        g.fillRect(QRectF(0, 0, S, S), core);
    };
}

Scene waves(const Palette& p) {
    return [p](QPainter& g, double t) {
        wash(g, p.paper, p.soft);
        for (int k = 0; k < 6; ++k) {
            QPainterPath band;
            const double base = 40 + k * 36.0;
            band.moveTo(0, S);
            // A wave is 120 units long. Even bands move two wavelengths per loop and odd ones one,
            // so neighbours slide against each other and still close the loop. Adding k shifts
            // each band's crests.
            for (int x = 0; x <= int(S); x += 4)
                band.lineTo(x, base + 9 * std::sin(Tau * (x / 120.0 - t * (k % 2 ? 1 : 2)) + k));
            band.lineTo(S, S);
            band.closeSubpath();
            // Later bands start lower and cover the ones before them, with the mix rising from 0.1
            // to 0.375. Drawn in reverse order, the upper bands would hide the lower ones.
            g.fillPath(band, mix(p.paper, p.accent2, 0.1 + k * 0.055));
        }
    };
}

Scene falling(const Palette& p, Paint::Rng& rng, Icon icon, std::vector<QColor> colours,
              int count) {
    auto items = particles(rng, count, 14, 26, colours);
    return [p, items, icon](QPainter& g, double t) {
        wash(g, p.paper, mix(p.paper, p.soft, 0.7));
        for (const auto& l : items) {
            // At the largest size of 26 a turned icon reaches about 18.4 from its centre, so the
            // margin of 20 hides the jump from bottom to top.
            const double y = wrap(l.y, t * l.speed * (S + 40), S + 40) - 20;
            const double x = l.x + 14 * std::sin(Tau * (t * l.speed + l.phase));
            const double angle = l.phase * 360 + 360 * t * (l.spin > 0 ? 1 : -1);
            g.fillPath(placed(iconPath(icon, QRectF(-l.size / 2, -l.size / 2, l.size, l.size)),
                              {x, y}, angle),
                       l.colour);
        }
    };
}

Scene balloons(const Palette& p, Paint::Rng& rng) {
    // The last argument of 1 gives every balloon speed 1, which is why the travel below leaves
    // speed out.
    auto items = particles(rng, 12, 26, 40, party(p), 1);
    return [p, items](QPainter& g, double t) {
        wash(g, mix(p.soft, p.accent2, 0.2), p.paper);
        for (const auto& b : items) {
            const double y = S + 50 - wrap(b.y, t * (S + 100), S + 100);
            const double x = b.x + 7 * std::sin(Tau * (t + b.phase));
            QPainterPath string;
            string.moveTo(x, y + b.size * 0.55);
            string.cubicTo(x - 6, y + b.size * 0.9, x + 6, y + b.size * 1.2, x, y + b.size * 1.6);
            g.strokePath(string, QPen(mix(p.paper, p.ink2, 0.2), 1.2));
            QPainterPath body;
            body.addEllipse(QPointF(x, y), b.size * 0.42, b.size * 0.5);
            g.fillPath(body, b.colour);
            // The shine is the balloon's own colour raised to a luma of 0.92, above the 0.84 that
            // party gives the body.
            g.fillPath(Paint::circle({x - b.size * 0.14, y - b.size * 0.2}, b.size * 0.09),
                       Paint::atLuma(b.colour, 0.92));
        }
    };
}

Scene rainbow(const Palette& p) {
    const QColor hues[] = {QColor("#F8BBD0"), QColor("#FFE0B2"), QColor("#FFF9C4"),
                           QColor("#C8E6C9"), QColor("#B3E5FC"), QColor("#D1C4E9")};
    // One grey level for every band: readers see no stripes through the code, the eye does.
    std::vector<QColor> bands;
    for (const QColor& h : hues)
        bands.push_back(Paint::atLuma(mix(p.paper, h, 0.9), 0.87));
    return [bands](QPainter& g, double t) {
        const double width = 34, period = width * double(bands.size());
        g.save();
        g.translate(S / 2, S / 2);
        g.rotate(-30);
        const double shift = t * period;
        // Six bands of 34 make a period of 204, and the pattern moves by one period per loop.
        // Starting a whole period further left keeps that side covered while the shift grows.
        for (double x = -S * 1.2 - period + shift; x < S * 1.2; x += width) {
            // Taking the shift out again gives a strip the same number in every frame, so its
            // colour travels with it. In C++ the remainder of a negative number is not positive,
            // hence the second step below: -8 % 6 is -2, and adding 6 gives band 4.
            const int index = int(std::lround((x - shift) / width)) % int(bands.size());
            // The extra half unit makes neighbouring strips overlap, so antialiasing leaves no
            // thin seam between them.
            g.fillRect(QRectF(x, -S, width + 0.5, 2 * S),
                       bands[std::size_t((index + int(bands.size())) % int(bands.size()))]);
        }
        g.restore();
    };
}

Scene rain(const Palette& p, Paint::Rng& rng) {
    auto drops = particles(rng, 60, 10, 20, {mix(p.paper, p.accent, 0.2), pastel(p, 0.45)}, 3);
    return [p, drops](QPainter& g, double t) {
        wash(g, mix(p.soft, p.accent2, 0.2), p.paper);
        for (const auto& d : drops) {
            const double y = wrap(d.y, t * d.speed * (S + 40), S + 40) - 20;
            // Drops drift 12 to the right over the height of the canvas, in the direction their
            // strokes lean. Taking x from y means that it needs no loop of its own.
            const double x = d.x + (y / S) * 12;
            g.setPen(QPen(d.colour, 2.0, Qt::SolidLine, Qt::RoundCap));
            g.drawLine(QPointF(x, y), QPointF(x + d.size * 0.25, y + d.size));
            g.setPen(Qt::NoPen);
        }
    };
}

// The parts are united into one outline because a QPainterPath fills by the odd-even rule by
// default, so parts merely added together would leave holes where they overlap. For w = 100 the
// base is 100 by 30, with puffs of radius 20 and 26.
QPainterPath cloudShape(double w) {
    QPainterPath c = Paint::roundedRect(QRectF(-w / 2, -w * 0.12, w, w * 0.3), w * 0.15);
    c = c.united(Paint::circle({-w * 0.18, -w * 0.12}, w * 0.2));
    c = c.united(Paint::circle({w * 0.1, -w * 0.18}, w * 0.26));
    return c;
}

Scene clouds(const Palette& p, Paint::Rng& rng) {
    auto items = particles(rng, 7, 70, 120, {Qt::white}, 1);
    std::vector<QPainterPath> shapes;
    // The outlines are built once here because uniting paths for every frame would repeat the same
    // work. shapes[i] belongs to items[i], so both lists must keep the same order.
    for (const auto& c : items)
        shapes.push_back(cloudShape(c.size));
    return [p, items, shapes](QPainter& g, double t) {
        wash(g, mix(p.soft, p.accent2, 0.35), p.paper);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto& c = items[i];
            // The track depends on the cloud's width. A cloud of size 100 runs from -60 to S + 60
            // and reaches 50 to each side, so it wraps out of view.
            const double span = S + c.size * 1.2;
            const double x = wrap(c.x, t * span, span) - c.size * 0.6;
            const double y = 20 + c.y * 0.85;
            g.fillPath(placed(shapes[i], {x + 3, y + 4}, 0), mix(p.soft, p.accent2, 0.25));
            g.fillPath(placed(shapes[i], {x, y}, 0), Qt::white);
        }
    };
}

Scene fireworks(const Palette& p, Paint::Rng& rng) {
    auto bursts = particles(rng, 5, 40, 70, party(p), 1);
    // The random phases are replaced by even steps of 0, 0.2, 0.4, 0.6 and 0.8, so that a new
    // burst starts every fifth of the loop.
    for (std::size_t i = 0; i < bursts.size(); ++i)
        bursts[i].phase = double(i) / double(bursts.size());
    return [p, bursts](QPainter& g, double t) {
        wash(g, p.paper, mix(p.paper, p.soft, 0.6));
        for (const auto& b : bursts) {
            const double life = std::fmod(t + b.phase, 1.0);
            // The square root makes a burst shoot out fast and then slow down: a quarter of the
            // way through its life it already has half its full radius. Meanwhile its opacity
            // falls from 1 to 0.3.
            const double r = b.size * std::sqrt(life);
            QColor colour = b.colour;
            colour.setAlphaF(float(1.0 - life * 0.7));
            g.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap));
            g.setBrush(colour);
            for (int k = 0; k < 12; ++k) {
                const double a = Tau * k / 12 + b.spin;
                const QPointF tip(b.x + r * std::cos(a), b.y + r * std::sin(a));
                const QPointF tail(b.x + r * 0.6 * std::cos(a), b.y + r * 0.6 * std::sin(a));
                g.drawLine(tail, tip);
                g.drawEllipse(tip, 1.4, 1.4);
            }
            g.setPen(Qt::NoPen);
        }
    };
}

Scene ripples(const Palette& p) {
    return [p](QPainter& g, double t) {
        wash(g, p.paper, p.soft);
        const QPointF centres[] = {{60, 70}, {185, 175}};
        const double spacing = 36;
        g.setBrush(Qt::NoBrush);
        for (const QPointF& c : centres)
            for (int k = 0; k < 8; ++k) {
                // At t = 1 ring k would be where ring k + 1 began, so the set of rings closes the
                // loop. Opacity falls to 0 at radius 288, where the outermost ring ends: for k = 3
                // and t = 0.5 the radius is 126 and the opacity about 0.56.
                const double r = (k + t) * spacing;
                QColor colour = mix(p.paper, p.accent2, 0.45);
                colour.setAlphaF(float(std::max(0.0, 1.0 - r / (8 * spacing))));
                g.setPen(QPen(colour, 3));
                g.drawEllipse(c, r, r);
            }
        g.setPen(Qt::NoPen);
    };
}

Scene candy(const Palette& p) {
    return [p](QPainter& g, double t) {
        g.fillRect(QRectF(0, 0, S, S), p.paper);
        const double period = 48;
        g.save();
        g.translate(S / 2, S / 2);
        g.rotate(45);
        // The stripes move by one period of 48 per loop, so the pattern meets itself. Each period
        // holds a band of 20, a gap of 8, a thin band of 5 and a gap of 15.
        for (double x = -S * 1.5 + t * period; x < S * 1.5; x += period) {
            g.fillRect(QRectF(x, -S, 20, 2 * S), mix(p.paper, p.accent2, 0.35));
            g.fillRect(QRectF(x + 28, -S, 5, 2 * S), mix(p.paper, QColor("#FFD54F"), 0.4));
        }
        g.restore();
    };
}

// The petal is drawn around the origin with its height equal to size, and a small circle cuts the
// notch into its upper tip.
QPainterPath petalShape(double size) {
    QPainterPath petal;
    petal.moveTo(0, -size / 2);
    petal.cubicTo(size * 0.5, -size * 0.3, size * 0.35, size * 0.4, 0, size / 2);
    petal.cubicTo(-size * 0.35, size * 0.4, -size * 0.5, -size * 0.3, 0, -size / 2);
    petal.closeSubpath();
    return petal.subtracted(Paint::circle({0, -size / 2}, size * 0.12));
}

Scene petals(const Palette& p, Paint::Rng& rng) {
    auto items = particles(
        rng, 36, 14, 22,
        {mix(p.paper, QColor("#F8BBD0"), 0.8), mix(p.paper, QColor("#F48FB1"), 0.4), Qt::white});
    // A petal of height 1 is built once and scaled for each particle below, which saves repeating
    // the path subtraction in every frame.
    const QPainterPath petal = petalShape(1.0);
    return [p, items, petal](QPainter& g, double t) {
        wash(g, p.paper, mix(p.paper, p.soft, 0.8));
        for (const auto& l : items) {
            const double y = wrap(l.y, t * l.speed * (S + 30), S + 30) - 15;
            const double x = wrap(l.x, t * l.speed * S * 0.5, S + 20) - 10;
            const double angle = l.phase * 360 + 360 * t * (l.spin > 0 ? 1 : -1);
            // The width factor stays between 0.35 and 1, so a tumbling petal narrows without
            // disappearing.
            const double flip = 0.35 + 0.65 * std::abs(std::cos(Tau * (t + l.phase)));
            QTransform t2;
            t2.translate(x, y);
            t2.rotate(angle);
            // The petal needs its height scaled too, which placed cannot do, so the transform is
            // built here in the same order. Flip acts on the width alone.
            t2.scale(flip * l.size, l.size);
            g.fillPath(t2.map(petal), l.colour);
        }
    };
}

// The generator is used only while a builder runs, not when frames are drawn. Note the differing
// arguments: rising takes the count and sizes before the colours, while falling takes the colours
// first and has its sizes built in.
Scene scene(Motion motion, const Palette& p, Paint::Rng& rng) {
    switch (motion) {
    case Motion::Snow:
        return snow(p, rng);
    case Motion::Hearts:
        return rising(p, rng, Icon::Heart, 22, 14, 30,
                      {pastel(p, 0.3), pastel(p, 0.42), mix(p.paper, p.accent, 0.16)});
    case Motion::Confetti:
        return confetti(p, rng);
    case Motion::Bubbles:
        return bubbles(p, rng);
    case Motion::Twinkle:
        return twinkle(p, rng);
    case Motion::Sunburst:
        return sunburst(p);
    case Motion::Waves:
        return waves(p);
    case Motion::Leaves:
        return falling(p, rng, Icon::Leaf,
                       {mix(p.paper, QColor("#FFB74D"), 0.45),
                        mix(p.paper, QColor("#AED581"), 0.55),
                        mix(p.paper, QColor("#FF8A65"), 0.35)},
                       26);
    case Motion::Balloons:
        return balloons(p, rng);
    case Motion::Rainbow:
        return rainbow(p);
    case Motion::Rain:
        return rain(p, rng);
    case Motion::Clouds:
        return clouds(p, rng);
    case Motion::Fireworks:
        return fireworks(p, rng);
    case Motion::Ripples:
        return ripples(p);
    case Motion::Candy:
        return candy(p);
    case Motion::Petals:
        return petals(p, rng);
    }
    // A value outside the listed motions gets a scene that draws nothing, so its frames show the
    // plain paper canvas.
    return [](QPainter&, double) {};
}

} // namespace

const char* motionKey(Motion motion) {
    // The key is found by the motion's numeric value, so this table has to follow the order of the
    // enum, and a new motion needs an entry here as well as a case in scene. The index is not
    // checked. The strings are static, so the returned pointer stays valid.
    static const char* const keys[] = {
        "snow",     "hearts",  "confetti", "bubbles", "twinkle",   "sunburst", "waves", "leaves",
        "balloons", "rainbow", "rain",     "clouds",  "fireworks", "ripples",  "candy", "petals"};
    return keys[int(motion)];
}

std::vector<QImage> drawAnimation(Motion motion, const Palette& palette) {
    // The seed depends only on the motion, so a motion has the same layout on each run and under
    // any palette, with just the colours changing. Renumbering the enum would change the layouts.
    Paint::Rng rng(0xA11CE000u + unsigned(motion) * 977u);
    const Scene draw = scene(motion, palette, rng);
    std::vector<QImage> frames;
    frames.reserve(kAnimationFrames);
    for (int i = 0; i < kAnimationFrames; ++i) {
        QImage image = Paint::canvas(kAnimationSize, kAnimationSize, palette.paper);
        QPainter g(&image);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        // The cast avoids a whole-number division, which would give 0 for every frame. With 20
        // frames t runs from 0 to 0.95; t = 1 is left out because it would repeat the first frame
        // of a closed loop.
        draw(g, double(i) / kAnimationFrames);
        // The painter is ended before the image is read, so that its drawing is complete and it no
        // longer holds the image.
        g.end();
        frames.push_back(Paint::flattened(image));
    }
    return frames;
}
