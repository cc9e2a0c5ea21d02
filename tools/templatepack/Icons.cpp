/*
 * Supplies the icons as filled vector outlines and fits them into any rectangle. Each glyph is
 * designed on a 24 by 24 grid with y pointing down, and lines are turned into outlines so that a
 * single fill draws the whole shape. Details are made by subtracting shapes, which leaves openings
 * where the background shows, so the order of united and subtracted calls matters. iconPath is the
 * way in: it takes the glyph from a per-thread cache, building it through glyph() on first use,
 * and returns a scaled copy.
 */
#include "Icons.h"

#include "Paint.h"

#include <QTransform>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using Paint::circle;
using Paint::stroked;

// A radius of half the shorter side gives fully round ends, as in the sun's rays: 2.2 wide with
// radius 1.1. Zero gives square corners.
QPainterPath rect(double x, double y, double w, double h, double r = 0) {
    QPainterPath p;
    if (r > 0)
        p.addRoundedRect(QRectF(x, y, w, h), r, r);
    else
        p.addRect(QRectF(x, y, w, h));
    return p;
}

// The first point needs a moveTo, since a path that begins with lineTo starts at the origin and
// would add a stray edge from there.
QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath p;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    p.closeSubpath();
    return p;
}

// A bare line has no area and would vanish in a fill or a union, so its stroked outline is
// returned instead.
QPainterPath line(QPointF a, QPointF b, double width) {
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    return stroked(p, width);
}

QPainterPath ellipse(QPointF c, double rx, double ry) {
    QPainterPath p;
    p.addEllipse(c, rx, ry);
    return p;
}

// The calls take effect on a point in reverse order: the centre moves to the origin, the turn
// happens, and it moves back. Positive angles turn clockwise on screen, and the default centre is
// the middle of the grid.
QPainterPath rotated(const QPainterPath& path, double degrees, QPointF around = {12, 12}) {
    QTransform t;
    t.translate(around.x(), around.y());
    t.rotate(degrees);
    t.translate(-around.x(), -around.y());
    return t.map(path);
}

QPainterPath wifi() {
    QPainterPath p = circle({12, 19.5}, 2.1);
    for (double r : {5.2, 9.6, 14.0}) {
        QPainterPath arc;
        const QRectF box(12 - r, 19.5 - r, 2 * r, 2 * r);
        // Angles run counterclockwise from three o'clock, so 45 plus a sweep of 90 opens the arc
        // upwards. Moving to the arc's start first avoids a line leading to it from the origin.
        arc.arcMoveTo(box, 45);
        arc.arcTo(box, 45, 90);
        p = p.united(stroked(arc, 2.6));
    }
    return p;
}

// Screen, button and earpiece are cut out of the solid body, so they show whatever lies behind the
// icon.
QPainterPath phone() {
    QPainterPath p = rect(6, 1.5, 12, 21, 2.6);
    p = p.subtracted(rect(7.8, 4.4, 8.4, 13.6, 0.8));
    p = p.subtracted(circle({12, 20.2}, 1.0));
    p = p.subtracted(rect(10, 2.6, 4, 0.8, 0.4));
    return p;
}

// The flap's fold is a gap 1.8 wide in the solid envelope rather than a line in a second colour.
QPainterPath mail() {
    QPainterPath flap;
    flap.moveTo(2.6, 6.0);
    flap.lineTo(12, 13.2);
    flap.lineTo(21.4, 6.0);
    return rect(2, 5, 20, 14, 2).subtracted(stroked(flap, 1.8));
}

QPainterPath cart() {
    QPainterPath handle;
    handle.moveTo(1.5, 3.5);
    handle.lineTo(4.6, 3.5);
    handle.lineTo(7.1, 15.6);
    handle.lineTo(19.2, 15.6);
    QPainterPath p = stroked(handle, 2.0);
    // The basket ends at 13.2 and the bar below it starts at 14.6, half its stroke above 15.6,
    // which leaves a gap that separates them.
    p = p.united(polygon({{5.4, 6}, {21.8, 6}, {19.8, 13.2}, {6.9, 13.2}}));
    p = p.united(circle({8.6, 19.6}, 1.9)).united(circle({17.6, 19.6}, 1.9));
    return p;
}

// The stems overlap the note heads and the slanted beam overlaps the stems, so the unions merge
// into one solid shape.
QPainterPath music() {
    QPainterPath p = ellipse({6.8, 18.4}, 3.3, 2.7).united(ellipse({17.8, 16.0}, 3.3, 2.7));
    p = p.united(rect(8.4, 5.6, 1.9, 12.8)).united(rect(19.4, 3.2, 1.9, 12.8));
    p = p.united(polygon({{8.4, 5.0}, {21.3, 2.0}, {21.3, 5.4}, {8.4, 8.4}}));
    return p;
}

QPainterPath camera() {
    QPainterPath p = rect(2, 7, 20, 14, 3).united(rect(8, 4, 8, 5, 1.5));
    // The larger circle is cut before the smaller one is added, leaving a ring 1.8 wide around the
    // lens. In reverse order the cut would remove the lens too.
    p = p.subtracted(circle({12, 14}, 4.7)).united(circle({12, 14}, 2.9));
    p = p.subtracted(circle({18.3, 10.2}, 1.0));
    return p;
}

// The two sides mirror each other around x = 12. The outline is widest at y = 9.4, and the hole is
// centred on that height.
QPainterPath pin() {
    QPainterPath drop;
    drop.moveTo(12, 22.8);
    drop.cubicTo(8.5, 18.5, 4.6, 14.2, 4.6, 9.4);
    drop.cubicTo(4.6, 5.3, 7.9, 2.0, 12, 2.0);
    drop.cubicTo(16.1, 2.0, 19.4, 5.3, 19.4, 9.4);
    drop.cubicTo(19.4, 14.2, 15.5, 18.5, 12, 22.8);
    drop.closeSubpath();
    return drop.subtracted(circle({12, 9.4}, 2.9));
}

QPainterPath coffee() {
    QPainterPath p = rect(3.5, 8.5, 13.5, 11.5, 3.2);
    QPainterPath handle;
    // The handle is a full ring whose left part lies inside the cup, ending at x = 17, so the
    // union leaves just the right part showing.
    handle.addEllipse(QPointF(17.6, 13.2), 3.1, 2.9);
    p = p.united(stroked(handle, 2.0));
    p = p.united(rect(2.2, 20.8, 17, 1.9, 0.95));
    for (double x : {6.8, 10.2, 13.6}) {
        QPainterPath steam;
        steam.moveTo(x, 6.6);
        // Control points pulled 1.4 to the left and then to the right bend each wisp into an S
        // that starts and ends at the same x.
        steam.cubicTo(x - 1.4, 5.2, x + 1.4, 3.6, x, 1.8);
        p = p.united(stroked(steam, 1.4));
    }
    return p;
}

// The tail overlaps the bubble from 15 to 17 so that they join, and the three dots are cut out
// last.
QPainterPath chat() {
    QPainterPath p = rect(2, 3, 20, 14, 4).united(polygon({{5.5, 15}, {5.5, 21.5}, {12, 16}}));
    for (double x : {7.4, 12.0, 16.6})
        p = p.subtracted(circle({x, 10}, 1.55));
    return p;
}

QPainterPath gift() {
    QPainterPath p = rect(4, 11.5, 16, 10, 1.2).united(rect(3, 7.6, 18, 4.2, 1.2));
    // A slit 2 units wide through lid and box stands for the ribbon; the two loops above are added
    // afterwards.
    p = p.subtracted(rect(11, 7.6, 2, 14));
    for (double x : {8.9, 15.1}) {
        QPainterPath loop;
        loop.addEllipse(QPointF(x, 5.2), 2.7, 1.9);
        p = p.united(stroked(loop, 1.7));
    }
    return p;
}

QPainterPath calendar() {
    QPainterPath p = rect(3, 4.5, 18, 17, 2.5).subtracted(rect(5, 10, 14, 9.5, 0.8));
    // The days are put back into the opening cut just before. Columns start at 6.5, 10.6 and 14.7,
    // so the last ends at 17.4, within the opening's right edge at 19.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p = p.united(rect(6.5 + col * 4.1, 11.6 + row * 4.1, 2.7, 2.7, 0.5));
    p = p.united(rect(7, 2, 2, 5, 1)).united(rect(15, 2, 2, 5, 1));
    return p;
}

QPainterPath home() {
    QPainterPath p = polygon(
        {{12, 2.6}, {22, 11.2}, {19.2, 11.2}, {19.2, 21.2}, {4.8, 21.2}, {4.8, 11.2}, {2, 11.2}});
    // The door reaches to 21.6, past the floor at 21.2, so it is open at the bottom instead of
    // leaving a sliver of wall.
    return p.subtracted(rect(10, 14.4, 4, 7.2, 1));
}

QPainterPath briefcase() {
    QPainterPath p = rect(2, 7, 20, 14, 2.5);
    p = p.united(stroked(rect(8.5, 3.6, 7, 5, 1.5), 1.8));
    // The gap across the case is cut first and the clasp added over it, so the clasp bridges the
    // two halves.
    p = p.subtracted(rect(2, 12.3, 20, 1.2)).united(rect(10.4, 11.0, 3.2, 3.6, 0.6));
    return p;
}

// Two curves meet in points at (4, 20) and (21, 3.2), and the vein is cut out between them,
// stopping short of both tips.
QPainterPath leaf() {
    QPainterPath p;
    p.moveTo(4, 20);
    p.cubicTo(3.4, 10.5, 10.5, 3.8, 21, 3.2);
    p.cubicTo(21, 13.5, 14, 20.2, 4, 20);
    p.closeSubpath();
    QPainterPath vein;
    vein.moveTo(5.2, 18.8);
    vein.quadTo(11.5, 11, 18.2, 6.2);
    return p.subtracted(stroked(vein, 1.3));
}

QPainterPath globe() {
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 9.3, 9.3);
    QPainterPath p = stroked(ring, 1.9);
    QPainterPath meridian;
    meridian.addEllipse(QPointF(12, 12), 4.2, 9.3);
    p = p.united(stroked(meridian, 1.6));
    p = p.united(line({2.7, 12}, {21.3, 12}, 1.6));
    // These lines lie 4.6 from the centre, where the circle of radius 9.3 is about 8.1 wide to
    // each side, so ends at 4 and 20 meet the ring without sticking out.
    p = p.united(line({4.0, 7.4}, {20.0, 7.4}, 1.4)).united(line({4.0, 16.6}, {20.0, 16.6}, 1.4));
    return p;
}

QPainterPath play() {
    QPainterPath tri = polygon({{9.4, 6.8}, {17.4, 12}, {9.4, 17.2}});
    // Uniting the triangle with its own stroke enlarges it by 0.7 on each side before it is cut
    // from the disc.
    tri = tri.united(stroked(tri, 1.4));
    return circle({12, 12}, 10.5).subtracted(tri);
}

QPainterPath bag() {
    QPainterPath p = polygon({{4, 8}, {20, 8}, {21.2, 21.8}, {2.8, 21.8}});
    p = p.united(stroked(p, 1.2));
    QPainterPath handle;
    handle.moveTo(8.4, 11);
    handle.cubicTo(8.4, 2.6, 15.6, 2.6, 15.6, 11);
    QPainterPath h = stroked(handle, 1.8);
    // A wide stroke of 4.2 is cut out and the handle of 1.8 laid into it, leaving a gap of 1.2 on
    // either side. The handle must be added last or the cut would erase it.
    p = p.subtracted(stroked(handle, 4.2)).united(h);
    return p;
}

// Two pill outlines overlap between x = 10.6 and 13.4. Together they are centred on (12, 12), so
// the turn about the default centre keeps them in the middle of the grid.
QPainterPath link() {
    QPainterPath a = stroked(rect(1.8, 8.8, 11.6, 6.4, 3.2), 2.1);
    QPainterPath b = stroked(rect(10.6, 8.8, 11.6, 6.4, 3.2), 2.1);
    return rotated(a.united(b), -45);
}

// The head ends at y = 11.8 and the shoulders start at 13.2, so the two parts stay separate.
QPainterPath person() {
    QPainterPath body;
    body.moveTo(3.5, 21.8);
    body.cubicTo(3.5, 15.8, 7.5, 13.2, 12, 13.2);
    body.cubicTo(16.5, 13.2, 20.5, 15.8, 20.5, 21.8);
    body.closeSubpath();
    return body.united(circle({12, 7.4}, 4.4));
}

QPainterPath cake() {
    QPainterPath p = rect(3, 14, 18, 7.8, 1.6).united(rect(6, 9.2, 12, 5.4, 1.4));
    QPainterPath drip;
    drip.moveTo(3, 16.6);
    // Six arcs, each 3 wide, run from x = 3 to 6 + 5 * 3 = 21, exactly the width of the lower
    // tier. They are cut out as a wavy line.
    for (int i = 0; i < 6; ++i)
        drip.quadTo(4.5 + i * 3, 18.6, 6 + i * 3, 16.6);
    p = p.subtracted(stroked(drip, 1.1));
    p = p.subtracted(rect(6, 11.6, 12, 0.9));
    p = p.united(rect(11, 4.4, 2, 4.8, 0.5)).united(ellipse({12, 2.4}, 1.3, 1.8));
    return p;
}

QPainterPath snowflake() {
    QPainterPath p;
    // One arm with two pairs of branches is built pointing up, then turned by k * 60. Each copy
    // starts from the upright arm, so rotations do not add up.
    for (int k = 0; k < 6; ++k) {
        QPainterPath arm = line({12, 12}, {12, 1.6}, 1.9);
        arm =
            arm.united(line({12, 5.6}, {9.2, 2.8}, 1.6)).united(line({12, 5.6}, {14.8, 2.8}, 1.6));
        arm =
            arm.united(line({12, 9.2}, {9.8, 7.0}, 1.4)).united(line({12, 9.2}, {14.2, 7.0}, 1.4));
        p = p.united(rotated(arm, k * 60));
    }
    return p;
}

QPainterPath sun() {
    QPainterPath p = circle({12, 12}, 5.0);
    // Rays end at y = 5.4 and the disc begins at 7, so a gap of 1.6 remains all the way round.
    for (int k = 0; k < 8; ++k)
        p = p.united(rotated(rect(10.9, 1.2, 2.2, 4.2, 1.1), k * 45));
    return p;
}

// Drawn nose up, which keeps the coordinates symmetric around x = 12, and turned at the end to fly
// towards the upper right.
QPainterPath plane() {
    QPainterPath p = rect(10.9, 1.5, 2.2, 20, 1.1);
    p = p.united(polygon({{12, 8.2}, {22, 14}, {22, 15.8}, {12, 12.8}, {2, 15.8}, {2, 14}}));
    p = p.united(
        polygon({{12, 17.6}, {16.2, 20.6}, {16.2, 21.8}, {12, 20.6}, {7.8, 21.8}, {7.8, 20.6}}));
    return rotated(p, 45);
}

QPainterPath cutlery() {
    QPainterPath p;
    for (double x : {4.6, 6.9, 9.2})
        p = p.united(rect(x, 1.8, 1.3, 6.6, 0.65));
    // The fork's base spans 4.6 to 10.5, the outer edges of the tines, and starts at 7.2 to
    // overlap them. The handle is centred below it on 7.55.
    p = p.united(rect(4.6, 7.2, 5.9, 3.2, 1.6)).united(rect(6.55, 9.0, 2.0, 13.2, 1.0));
    QPainterPath blade;
    blade.moveTo(15.2, 1.8);
    blade.cubicTo(19.6, 3.8, 19.8, 10.2, 17.6, 13.4);
    blade.lineTo(15.2, 13.4);
    blade.closeSubpath();
    p = p.united(blade).united(rect(15.2, 12.2, 2.2, 10.0, 1.1));
    return p;
}

QPainterPath bell() {
    QPainterPath body;
    body.moveTo(4.6, 17.4);
    body.cubicTo(6.4, 15.2, 5.8, 11.2, 6.8, 8.6);
    body.cubicTo(7.8, 6.0, 9.8, 4.8, 12, 4.8);
    body.cubicTo(14.2, 4.8, 16.2, 6.0, 17.2, 8.6);
    body.cubicTo(18.2, 11.2, 17.6, 15.2, 19.4, 17.4);
    body.closeSubpath();
    // The rim covers the body's lower edge, and the clapper overlaps the rim by 0.2 so that it
    // does not float.
    QPainterPath p = body.united(rect(3.4, 16.6, 17.2, 2.3, 1.15));
    return p.united(circle({12, 20.6}, 1.9)).united(circle({12, 3.6}, 1.4));
}

QPainterPath tree() {
    QPainterPath p = polygon({{12, 1.6}, {17.2, 8.2}, {6.8, 8.2}});
    p = p.united(polygon({{12, 5.2}, {19.2, 13.4}, {4.8, 13.4}}));
    p = p.united(polygon({{12, 9.8}, {21.4, 18.6}, {2.6, 18.6}}));
    // The outline is thickened before the trunk is added, so the trunk keeps its own width of 3.2.
    p = p.united(stroked(p, 1.0));
    return p.united(rect(10.4, 18, 3.2, 4.4, 0.6));
}

QPainterPath moon() {
    // The second circle takes a bite from the upper right, which leaves a crescent.
    return circle({11.5, 12.5}, 9.6).subtracted(circle({17.2, 8.4}, 8.0));
}

QPainterPath balloon() {
    QPainterPath p = ellipse({12, 9.2}, 7.0, 8.2);
    // The knot starts at 16.6, inside the balloon that ends at 17.4, and the string starts just
    // above the knot's base, so all three parts connect.
    p = p.united(polygon({{12, 16.6}, {13.6, 19.0}, {10.4, 19.0}}));
    QPainterPath string;
    string.moveTo(12, 18.8);
    string.cubicTo(10.6, 20.4, 13.6, 21.2, 12.4, 23.2);
    return p.united(stroked(string, 1.0));
}

QPainterPath tag() {
    QPainterPath p = polygon({{3.2, 3.2}, {12.2, 3.2}, {21.2, 12.2}, {12.2, 21.2}, {3.2, 12.2}});
    // Widen first, then cut the hole: a stroke around the finished shape would also follow the
    // hole's edge and shrink it.
    p = p.united(stroked(p, 2.2));
    return p.subtracted(circle({7.8, 7.8}, 1.9));
}

QPainterPath coin() {
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 7.6, 7.6);
    // Both the inner ring and the sign are cut out of a solid disc, so the coin looks engraved.
    QPainterPath p = circle({12, 12}, 10.3).subtracted(stroked(ring, 1.2));
    return p.subtracted(Paint::fittedText(QStringLiteral("$"), QRectF(8.2, 5.8, 7.6, 12.4)));
}

QPainterPath ring() {
    QPainterPath band;
    band.addEllipse(QPointF(12, 15.2), 6.6, 6.6);
    QPainterPath p = stroked(band, 2.5);
    QPainterPath gem = polygon({{8.6, 4.6}, {15.4, 4.6}, {17.6, 7.2}, {12, 11.2}, {6.4, 7.2}});
    // The gem's lower point reaches 11.2 while the band's outer edge starts at about 7.35, so the
    // stone sits in the band instead of touching it at one point.
    return p.united(gem);
}

QPainterPath book() {
    QPainterPath left = polygon({{11.2, 6.0}, {11.2, 21.2}, {1.8, 18.8}, {1.8, 3.6}});
    QPainterPath right = polygon({{12.8, 6.0}, {22.2, 3.6}, {22.2, 18.8}, {12.8, 21.2}});
    QPainterPath p = left.united(right);
    // The pages are 1.6 apart; the stroke adds 0.4 to each side and leaves a spine gap of 0.8.
    return p.united(stroked(p, 0.8));
}

QPainterPath sparkle() {
    QPainterPath p = Paint::star({10, 13.4}, 9.2, 2.3, 4);
    return p.united(Paint::star({18.8, 5.4}, 4.2, 1.1, 4));
}

QPainterPath scan() {
    QPainterPath corners;
    const double a = 2.5, b = 21.5, l = 6.5;
    // Four separate L shapes, each begun with its own moveTo, mark the corners of the square from
    // 2.5 to 21.5.
    corners.moveTo(a, a + l);
    corners.lineTo(a, a);
    corners.lineTo(a + l, a);
    corners.moveTo(b - l, a);
    corners.lineTo(b, a);
    corners.lineTo(b, a + l);
    corners.moveTo(b, b - l);
    corners.lineTo(b, b);
    corners.lineTo(b - l, b);
    corners.moveTo(a + l, b);
    corners.lineTo(a, b);
    corners.lineTo(a, b - l);
    QPainterPath p = stroked(corners, 2.4);
    return p.united(rect(6, 10.9, 12, 2.2, 1.1));
}

QPainterPath card() {
    QPainterPath p = rect(2, 5, 20, 14, 2.2).subtracted(rect(2, 8.4, 20, 2.8));
    return p.subtracted(rect(4.8, 14.2, 6.4, 2.0, 1.0));
}

// Builds the outline afresh on each call. iconPath is what keeps the result, so go through it for
// repeated use.
QPainterPath glyph(Icon icon) {
    switch (icon) {
    case Icon::Heart:
        return Paint::heart(QRectF(0, 0, 24, 24));
    case Icon::Star:
        return Paint::star({12, 12.8}, 11, 4.6, 5);
    case Icon::Wifi:
        return wifi();
    case Icon::Phone:
        return phone();
    case Icon::Mail:
        return mail();
    case Icon::Cart:
        return cart();
    case Icon::Music:
        return music();
    case Icon::Camera:
        return camera();
    case Icon::Pin:
        return pin();
    case Icon::Coffee:
        return coffee();
    case Icon::Chat:
        return chat();
    case Icon::Gift:
        return gift();
    case Icon::Calendar:
        return calendar();
    case Icon::Home:
        return home();
    case Icon::Briefcase:
        return briefcase();
    case Icon::Leaf:
        return leaf();
    case Icon::Globe:
        return globe();
    case Icon::Play:
        return play();
    case Icon::Bag:
        return bag();
    case Icon::Link:
        return link();
    case Icon::Person:
        return person();
    case Icon::Cake:
        return cake();
    case Icon::Snowflake:
        return snowflake();
    case Icon::Sun:
        return sun();
    case Icon::Plane:
        return plane();
    case Icon::Cutlery:
        return cutlery();
    case Icon::Bell:
        return bell();
    case Icon::Tree:
        return tree();
    case Icon::Moon:
        return moon();
    case Icon::Balloon:
        return balloon();
    case Icon::Tag:
        return tag();
    case Icon::Coin:
        return coin();
    case Icon::Ring:
        return ring();
    case Icon::Book:
        return book();
    case Icon::Sparkle:
        return sparkle();
    case Icon::Scan:
        return scan();
    case Icon::Card:
        return card();
    }
    return {};
}

} // namespace

// The enumerator's value is the index, so the strings must follow the order of Icon, and a new
// icon needs its key at the same position.
const char* iconKey(Icon icon) {
    static const char* const keys[] = {
        "heart", "star",    "wifi",    "phone", "mail",     "cart",    "music",     "camera",
        "pin",   "coffee",  "chat",    "gift",  "calendar", "home",    "briefcase", "leaf",
        "globe", "play",    "bag",     "link",  "person",   "cake",    "snowflake", "sun",
        "plane", "cutlery", "bell",    "tree",  "moon",     "balloon", "tag",       "coin",
        "ring",  "book",    "sparkle", "scan",  "card",
    };
    return keys[int(icon)];
}

QPainterPath iconPath(Icon icon, const QRectF& box) {
    // Glyphs are built from boolean path operations: build each once per thread
    // (paths cache their bounds lazily, so threads do not share them).
    thread_local std::vector<std::optional<QPainterPath>> glyphs(std::size_t(Icon::Card) + 1);
    // The table has one slot for each value up to Icon::Card, so Card must stay the highest
    // enumerator. An empty optional means not built yet, which differs from an empty path.
    auto& cached = glyphs[std::size_t(icon)];
    if (!cached)
        cached = glyph(icon);
    // The shorter side decides, so the glyph keeps its proportions and is centred in a box that is
    // not square.
    const double side = std::min(box.width(), box.height());
    QTransform t;
    t.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    // Scaling applies to a point before the shift above. A 56 unit box at (212, 78) scales by
    // about 2.33 and puts the grid's middle, (12, 12), at (240, 106).
    t.scale(side / 24.0, side / 24.0);
    // Mapping returns a new path, so the cached glyph stays on its 24 unit grid for the next
    // caller.
    return t.map(*cached);
}
