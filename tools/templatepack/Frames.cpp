/*
 * Draws caption frames around the place reserved for a code. Each design has its own layout in a
 * grid 480 units wide, and one transform scales that grid so the code's square becomes
 * kFrameCodeSide pixels wide and starts on whole pixels. drawFrame sizes the canvas from the
 * scaled layout but hands the unscaled one to the design's function through Art, so the drawing
 * code works purely in grid units. frameLayout reports the same geometry in pixels, using the same
 * transform, so a caller can place the code where the picture expects it. Within a design, later
 * fills cover earlier ones, so the order of calls is part of the drawing.
 */
#include "Frames.h"

#include "Paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <cmath>

using Paint::mix;

namespace {

// Grid width shared by the designs. Each layout in designLayout uses 480 as its width, and shapes
// that run to the right edge rely on that; only the height differs.
constexpr double W = 480;

// What a design function needs for one picture. The painter, palette and layout are references, so
// an Art must not outlive them. The layout is in grid units, matching the painter's transform.
struct Art {
    QPainter& g;
    const Palette& p;
    const FrameLayout& layout;
    QString caption;
    std::optional<Icon> icon;

    QColor deep() const { return mix(p.accent, p.ink, 0.35); }
    QColor onAccent() const { return Paint::textOn(p.accent, p.ink); }

    // The gradient is fixed to the given rectangle, not to the path being filled. Passing a
    // rectangle larger than the shape, or one shared by several parts, keeps the shading
    // continuous across them.
    QLinearGradient accentFill(const QRectF& r) const {
        QLinearGradient lg(r.topLeft(), r.bottomLeft());
        lg.setColorAt(0, mix(p.accent, p.accent2, 0.12));
        lg.setColorAt(1, mix(p.accent, p.ink, 0.22));
        return lg;
    }

    void fill(const QPainterPath& path, const QBrush& brush) { g.fillPath(path, brush); }

    // Where the code lies: a faint tint of the palette, so the code is on the card's
    // colour. Codes are transparent and show it through their light modules; the
    // rectangle around the code is one flat colour, so no edge runs through its quiet zone.
    QColor light() const { return Paint::atLuma(p.accent2, 0.93); }
    // Call this after filling the body it lies on, or the body will cover it.
    void window(double radius) { fill(Paint::roundedRect(layout.window, radius), light()); }

    // Caption text with the optional glyph in front of it, centred as one group.
    void captionText(const QColor& colour, const QRectF& box) {
        // Sizes derive from the box height. A 400 by 100 box with an icon gives a 78 unit glyph, a
        // 22 unit gap and 300 by 62 for the text; without an icon the text may use all 400.
        const double capHeight = box.height() * 0.62;
        const double iconSide = icon ? box.height() * 0.78 : 0;
        const double gap = icon ? box.height() * 0.22 : 0;
        QPainterPath text =
            Paint::fittedText(caption, QRectF(0, 0, box.width() - iconSide - gap, capHeight));
        // The fitted text need not start at x = 0 or fill its box, so the real outline is
        // measured. Subtracting its left edge and centre below removes that offset and centres the
        // visible letters.
        const QRectF tb = text.boundingRect();
        const double groupWidth = iconSide + gap + tb.width();
        const double left = box.center().x() - groupWidth / 2;
        text.translate(left + iconSide + gap - tb.left(), box.center().y() - tb.center().y());
        if (icon)
            fill(iconPath(*icon, QRectF(left, box.center().y() - iconSide / 2, iconSide, iconSide)),
                 colour);
        fill(text, colour);
    }
    void captionText(const QColor& colour) { captionText(colour, layout.caption); }
};

// The plainest design, and the basic order for the others: body first, then the light window, then
// the caption in a colour chosen to be read on the accent.
void card(Art& a) {
    const QRectF all(0, 0, W, a.layout.size.height());
    a.fill(Paint::roundedRect(all, 40), a.accentFill(all));
    a.window(26);
    a.captionText(a.onAccent());
}

// The light inner card serves as the window here, so window() is not called. It leaves a 10 unit
// accent border all round.
void banner(Art& a) {
    const QRectF all(0, 0, W, a.layout.size.height());
    a.fill(Paint::roundedRect(all, 40), a.p.accent);
    const QPainterPath inner = Paint::roundedRect(all.adjusted(10, 10, -10, -10), 30);
    a.fill(inner, a.light());
    QPainterPath header;
    header.addRect(QRectF(0, 0, W, 150));
    // Clipping the header to the inner card keeps the card's rounded top corners and its border; a
    // plain rectangle would paint over both.
    a.fill(inner.intersected(header), a.accentFill(QRectF(0, 0, W, 150)));
    QPainterPath pointer;
    // The pointer starts at 149, one unit inside the header that ends at 150, so no gap shows. Its
    // tip at 176 stays above the light margin, which begins at 206 - 18 = 188.
    pointer.moveTo(214, 149);
    pointer.lineTo(266, 149);
    pointer.lineTo(240, 176);
    pointer.closeSubpath();
    // The same mix as the lower end of accentFill, so the pointer continues the header's bottom
    // edge without a visible join.
    a.fill(pointer, mix(a.p.accent, a.p.ink, 0.22));
    a.captionText(a.onAccent());
}

// The caption sits on a separate pill below the speech bubble. The pill spans 548 to 648 and the
// caption box 566 to 630, so both are centred on 598; move them together.
void bubble(Art& a) {
    QPainterPath shape = Paint::roundedRect(QRectF(8, 8, 464, 464), 44);
    QPainterPath tail;
    // The tail's base lies at 466, inside the body that ends at 472, so the union forms one
    // outline. The gradient's height of 522 reaches down to the tip.
    tail.moveTo(196, 466);
    tail.lineTo(240, 522);
    tail.lineTo(284, 466);
    tail.closeSubpath();
    shape = shape.united(tail);
    a.fill(shape, a.accentFill(QRectF(0, 0, W, 522)));
    a.window(28);
    const QRectF pill(40, 548, 400, 100);
    a.fill(Paint::roundedRect(pill, 50), a.deep());
    a.captionText(Qt::white);
}

// The notches and the dashes share the line y = 480, between the light window, which ends at 444,
// and the caption, which starts at 516.
void ticket(Art& a) {
    const double H = a.layout.size.height();
    QPainterPath body = Paint::roundedRect(QRectF(0, 0, W, H), 30);
    // The circles are centred on the side edges, so half of each falls inside and cuts a notch 26
    // units deep that stays transparent.
    body = body.subtracted(Paint::circle({0, 480}, 26)).subtracted(Paint::circle({W, 480}, 26));
    a.fill(body, a.accentFill(QRectF(0, 0, W, H)));
    QColor dash = Qt::white;
    dash.setAlphaF(0.55f);
    // Dashes start at 44 and the last one starts at 428 and ends at 441, which keeps them clear of
    // the notches, whose inner edges are at 26 and 454.
    for (double x = 44; x < 436; x += 24)
        a.fill(Paint::roundedRect(QRectF(x, 478, 13, 4), 2), dash);
    a.window(22);
    a.captionText(a.onAccent());
}

// The light screen takes the place of window(). The icon sits above the code and the caption on a
// button below it, so the two are drawn separately here.
void phone(Art& a) {
    const QColor body = mix(a.p.ink, QColor("#202020"), 0.5);
    // The side buttons overlap the body, which spans 44 to 436, and show 6 units beyond it on
    // either side.
    a.fill(Paint::roundedRect(QRectF(38, 150, 10, 64), 4), body);
    a.fill(Paint::roundedRect(QRectF(432, 190, 10, 90), 4), body);
    a.fill(Paint::roundedRect(QRectF(44, 0, 392, 780), 60), body);
    a.fill(Paint::roundedRect(QRectF(60, 16, 360, 748), 46), a.light());
    a.fill(Paint::roundedRect(QRectF(185, 30, 110, 26), 13), body);
    if (a.icon)
        a.fill(iconPath(*a.icon, QRectF(212, 78, 56, 56)), a.p.accent);
    a.fill(Paint::roundedRect(QRectF(92, 512, 296, 92), 46), a.accentFill(QRectF(0, 512, W, 92)));
    const auto savedIcon = a.icon;
    // captionText would draw the icon a second time beside the words and narrow the space for
    // them, so it is removed for this call and put back afterwards.
    a.icon.reset();
    a.captionText(a.onAccent());
    a.icon = savedIcon;
    const QColor line = mix(Qt::white, a.p.accent2, 0.45);
    a.fill(Paint::roundedRect(QRectF(120, 640, 240, 12), 6), line);
    a.fill(Paint::roundedRect(QRectF(160, 666, 160, 12), 6), line);
    a.fill(Paint::roundedRect(QRectF(180, 736, 120, 8), 4), mix(Qt::white, body, 0.35));
}

// Drawn in depth order: card, tails, folds, then the band across the front. The band spans 420 to
// 530 and must come after the tails, whose inner ends it hides.
void ribbon(Art& a) {
    const QRectF cardRect(24, 0, 432, 492);
    a.fill(Paint::roundedRect(cardRect, 30), a.p.accent);
    a.fill(Paint::roundedRect(cardRect.adjusted(10, 10, -10, -10), 22), a.light());
    const QColor tail = mix(a.p.accent, a.p.ink, 0.3), fold = mix(a.p.accent, a.p.ink, 0.55);
    QPainterPath left, right, foldL, foldR;
    // Each tail is 108 units high with its notch at half height: (444 + 552) / 2 = 498. The right
    // tail mirrors the left one through W - x.
    left.moveTo(0, 444);
    left.lineTo(72, 444);
    left.lineTo(72, 552);
    left.lineTo(0, 552);
    left.lineTo(26, 498);
    left.closeSubpath();
    right.moveTo(W, 444);
    right.lineTo(W - 72, 444);
    right.lineTo(W - 72, 552);
    right.lineTo(W, 552);
    right.lineTo(W - 26, 498);
    right.closeSubpath();
    // The fold fills the triangle between the band's lower edge at 530 and the tail's at 552. Its
    // darker mix makes the ribbon seem to turn behind the band.
    foldL.moveTo(40, 530);
    foldL.lineTo(72, 552);
    foldL.lineTo(72, 530);
    foldL.closeSubpath();
    foldR.moveTo(W - 40, 530);
    foldR.lineTo(W - 72, 552);
    foldR.lineTo(W - 72, 530);
    foldR.closeSubpath();
    a.fill(left, tail);
    a.fill(right, tail);
    a.fill(foldL, fold);
    a.fill(foldR, fold);
    a.fill(Paint::roundedRect(QRectF(40, 420, 400, 110), 6), a.accentFill(QRectF(0, 420, W, 110)));
    a.captionText(a.onAccent());
}

// Scan brackets on a tinted card: the code lies on the card itself.
void corners(Art& a) {
    const double H = a.layout.size.height();
    a.fill(Paint::roundedRect(QRectF(0, 0, W, H), 36), a.accentFill(QRectF(0, 0, W, H)));
    const QRectF cardRect(8, 8, W - 16, H - 16);
    QLinearGradient card(cardRect.topLeft(), cardRect.bottomLeft());
    card.setColorAt(0, a.light());
    // The card shades from light() at the top to a slightly lower luma at the bottom, instead of
    // using the flat window colour.
    card.setColorAt(1, Paint::atLuma(a.p.accent2, 0.88));
    a.fill(Paint::roundedRect(cardRect, 30), card);
    const QRectF r = a.layout.window.adjusted(-4, -4, 4, 4);
    const double l = 74;
    QPainterPath brackets;
    // Each moveTo starts a new L-shaped piece with arms 74 long. Without those breaks the corners
    // would be joined into a full frame.
    brackets.moveTo(r.left(), r.top() + l);
    brackets.lineTo(r.left(), r.top());
    brackets.lineTo(r.left() + l, r.top());
    brackets.moveTo(r.right() - l, r.top());
    brackets.lineTo(r.right(), r.top());
    brackets.lineTo(r.right(), r.top() + l);
    brackets.moveTo(r.right(), r.bottom() - l);
    brackets.lineTo(r.right(), r.bottom());
    brackets.lineTo(r.right() - l, r.bottom());
    brackets.moveTo(r.left() + l, r.bottom());
    brackets.lineTo(r.left(), r.bottom());
    brackets.lineTo(r.left(), r.bottom() - l);
    a.fill(Paint::stroked(brackets, 12), a.p.accent);
    a.captionText(mix(a.p.accent, a.p.ink, 0.45));
}

void polaroid(Art& a) {
    // The card is centred on x = 238, not 240, which leaves room at the right and bottom for the
    // shadow shifted by 6 and 8. The code and caption rectangles share that centre.
    const QRectF cardRect(10, 10, 456, 612);
    a.fill(Paint::roundedRect(cardRect.translated(6, 8), 10), QColor(0, 0, 0, 38));
    a.fill(Paint::roundedRect(cardRect, 10), QColor("#DADADA"));
    // Insetting the white by 1.5 leaves a thin grey line of the fill below, which separates the
    // white card from a white page.
    a.fill(Paint::roundedRect(cardRect.adjusted(1.5, 1.5, -1.5, -1.5), 9), Qt::white);
    a.g.fillRect(QRectF(36, 36, 404, 404), a.p.soft);
    a.window(6);
    QColor tape = a.p.accent2;
    tape.setAlphaF(0.7f);
    // The move and the tilt apply to the tape alone. Without the restore, the caption that follows
    // would be shifted and rotated too.
    a.g.save();
    a.g.translate(240, 22);
    a.g.rotate(-4);
    a.g.fillRect(QRectF(-72, -18, 144, 36), tape);
    a.g.restore();
    a.captionText(a.p.ink);
}

void stamp(Art& a) {
    const double H = a.layout.size.height();
    QPainterPath sheet;
    sheet.addRect(QRectF(0, 0, W, H));
    // Holes sit 30 apart starting at 15, so the last is at 465, equally far from the right edge.
    // The height of 600 works the same way; a side that is not a multiple of 30 would end
    // unevenly.
    for (double x = 15; x < W; x += 30)
        sheet = sheet.subtracted(Paint::circle({x, 0}, 10)).subtracted(Paint::circle({x, H}, 10));
    for (double y = 15; y < H; y += 30)
        sheet = sheet.subtracted(Paint::circle({0, y}, 10)).subtracted(Paint::circle({W, y}, 10));
    a.fill(sheet, mix(a.p.soft, a.p.accent2, 0.35));
    // The border is inset by 22, well beyond the holes' radius of 10, so the perforation never
    // cuts into it.
    a.fill(Paint::roundedRect(QRectF(22, 22, W - 44, H - 44), 8), a.p.accent);
    a.fill(Paint::roundedRect(QRectF(30, 30, W - 60, H - 60), 4), a.p.paper);
    a.window(10);
    a.captionText(mix(a.p.accent, a.p.ink, 0.4));
    for (int k = -1; k <= 1; ++k)
        a.fill(Paint::star({240.0 + k * 34, 532}, 11, 4.6, 5), a.p.accent2);
}

// Body and top are merged into one outline before filling, so a single gradient runs over both
// without a seam at the shoulder.
void tag(Art& a) {
    const double H = a.layout.size.height();
    QPainterPath shape = Paint::roundedRect(QRectF(0, 96, W, H - 96), 30);
    QPainterPath top;
    top.moveTo(18, 124);
    top.lineTo(130, 8);
    top.lineTo(350, 8);
    top.lineTo(462, 124);
    top.closeSubpath();
    // Adding the top's own stroke of 16 grows it by 8 on each side. Its upper edge at y = 8
    // therefore reaches 0, the top of the picture.
    shape = shape.united(top.united(Paint::stroked(top, 16)));
    // The hole is cut out of the shape, so it is transparent. The eyelet drawn later has a radius
    // of 25 and a stroke of 8, covering 21 to 29 and so framing the hole without closing it.
    shape = shape.subtracted(Paint::circle({240, 62}, 20));
    a.fill(shape, a.accentFill(QRectF(0, 0, W, H)));
    QPainterPath eyelet;
    eyelet.addEllipse(QPointF(240, 62), 25, 25);
    a.fill(Paint::stroked(eyelet, 8), mix(a.p.accent2, Qt::white, 0.5));
    a.window(22);
    a.captionText(a.onAccent());
}

// The caption runs around a ring instead of in a box, so layout.caption is not used for drawing.
// The light disc replaces window(): its radius of 198 holds the code's square, whose corners are
// about 184 from the centre.
void seal(Art& a) {
    const QPointF c(240, 240);
    QLinearGradient lg(0, 0, W, W);
    lg.setColorAt(0, mix(a.p.accent, a.p.accent2, 0.15));
    lg.setColorAt(1, mix(a.p.accent, a.p.ink, 0.3));
    a.fill(Paint::circle(c, 239), lg);
    a.fill(Paint::circle(c, 198), a.light());
    QColor ring = a.onAccent();
    ring.setAlphaF(0.5f);
    QPainterPath inner;
    inner.addEllipse(c, 234, 234);
    a.fill(Paint::stroked(inner, 2), ring);
    // Caption around the top; longer captions get smaller letters.
    double size = 27;
    // Shrinks one unit at a time until the text fits an arc of 2.7 radians, about 556 units at
    // radius 206. It stops at 16 even if the caption is still longer, so very long captions take
    // more of the ring.
    while (size > 16 &&
           QFontMetricsF(Paint::font(true, size)).horizontalAdvance(a.caption) > 206 * 2.7)
        size -= 1;
    a.fill(Paint::arcText(a.caption, c, 205, 0, size), a.onAccent());
    // Angles count clockwise from the top, hence sine for x and minus cosine for y. At 180 the
    // mark lands at (240, 458), the bottom of the ring; 150 and 210 put the others at either side.
    for (double angle : {150.0, 180.0, 210.0}) {
        const double r = angle * M_PI / 180;
        const QPointF at(c.x() + 218 * std::sin(r), c.y() - 218 * std::cos(r));
        // The exact comparison is sound because the angle comes straight from the list above, with
        // no arithmetic in between. Without an icon the middle mark is a star like its neighbours.
        if (a.icon && angle == 180.0)
            a.fill(iconPath(*a.icon, QRectF(at.x() - 15, at.y() - 15, 30, 30)), a.onAccent());
        else
            a.fill(Paint::star(at, 10, 4.2, 5), a.onAccent());
    }
}

// The handle is drawn first: its ends at y = 180 run below the body's top edge at 150, so the body
// hides them and the handle seems to come from behind.
void bag(Art& a) {
    const double H = a.layout.size.height();
    QPainterPath handle;
    handle.moveTo(150, 180);
    handle.cubicTo(150, 20, 330, 20, 330, 180);
    a.fill(Paint::stroked(handle, 18), mix(a.p.accent, a.p.ink, 0.45));
    const QPainterPath body = Paint::roundedRect(QRectF(20, 150, 440, H - 150), 26);
    a.fill(body, a.accentFill(QRectF(0, 150, W, H - 150)));
    QPainterPath band;
    band.addRect(QRectF(0, 150, W, 46));
    // The band is clipped to the body to follow its rounded top corners. It ends at 196, above the
    // window's top edge at 212.
    a.fill(body.intersected(band), mix(a.p.accent, a.p.ink, 0.2));
    a.fill(Paint::circle({150, 174}, 8), mix(a.p.accent2, Qt::white, 0.4));
    a.fill(Paint::circle({330, 174}, 8), mix(a.p.accent2, Qt::white, 0.4));
    a.window(22);
    a.captionText(a.onAccent());
}

// The caption is written above the code in this design, and the space below the window is filled
// with chalk marks in the same colour at lower opacity.
void chalkboard(Art& a) {
    const double H = a.layout.size.height();
    QLinearGradient wood(0, 0, W, H);
    wood.setColorAt(0, mix(QColor("#B07D52"), a.p.accent, 0.15));
    wood.setColorAt(1, mix(QColor("#6E4A2F"), a.p.ink, 0.15));
    a.fill(Paint::roundedRect(QRectF(0, 0, W, H), 22), wood);
    const QColor board = mix(a.p.ink, QColor("#1F3A2E"), 0.55);
    a.fill(Paint::roundedRect(QRectF(22, 22, W - 44, H - 44), 8), board);
    a.window(14);
    QColor chalk = QColor("#F5F3EA");
    a.captionText(chalk);
    QPainterPath squiggle;
    squiggle.moveTo(110, 560);
    // Each step is one 32 unit arc. The control point alternates between 548 and 572, so the line
    // swings between 554 and 566 around y = 560 and ends at x = 366.
    for (int i = 0; i < 8; ++i)
        squiggle.quadTo(125 + i * 32, 548 + (i % 2) * 24, 142 + i * 32, 560);
    QColor line = chalk;
    line.setAlphaF(0.6f);
    a.fill(Paint::stroked(squiggle, 4), line);
    a.fill(Paint::star({240, 606}, 12, 5, 5), line);
    a.fill(Paint::star({190, 606}, 8, 3.4, 5), line);
    a.fill(Paint::star({290, 606}, 8, 3.4, 5), line);
}

// The caption is at the top, and the arrow leads from it to the code. The shaft reaches 150 while
// the head starts at 146, so they overlap instead of leaving a gap.
void arrow(Art& a) {
    const double H = a.layout.size.height();
    a.fill(Paint::roundedRect(QRectF(0, 0, W, H), 36), a.p.accent);
    a.fill(Paint::roundedRect(QRectF(6, 6, W - 12, H - 12), 30), a.p.paper);
    const QColor strong = mix(a.p.accent, a.p.ink, 0.4);
    a.captionText(strong);
    QPainterPath shaft;
    shaft.moveTo(240, 114);
    shaft.lineTo(240, 150);
    a.fill(Paint::stroked(shaft, 8), a.p.accent);
    QPainterPath head;
    head.moveTo(220, 146);
    head.lineTo(260, 146);
    head.lineTo(240, 168);
    head.closeSubpath();
    a.fill(head.united(Paint::stroked(head, 4)), a.p.accent);
    // A rectangle 6 units larger than the window is filled first, so that the window drawn on top
    // leaves an accent border of that width.
    a.fill(Paint::roundedRect(a.layout.window.adjusted(-6, -6, 6, 6), 28), a.p.accent);
    a.window(24);
    for (int k = -2; k <= 2; ++k)
        a.fill(Paint::circle({240.0 + k * 26, 596}, k == 0 ? 7 : 5), a.p.accent2);
}

// Layers from back to front: envelope back, shadow, letter, pocket, seam. The letter is one flat
// light sheet and acts as the window, so its fill must come before the pocket that overlaps its
// lower corners.
void envelope(Art& a) {
    const double H = a.layout.size.height();
    const QPainterPath back = Paint::roundedRect(QRectF(0, 250, W, H - 250), 24);
    a.fill(back, mix(a.p.accent, a.p.ink, 0.35));
    a.fill(Paint::roundedRect(QRectF(44, 28, 400, 470), 18), QColor(0, 0, 0, 40));
    a.fill(Paint::roundedRect(QRectF(40, 20, 400, 470), 18), a.light());
    QPainterPath pocket;
    // The pocket's edge falls 0.5 units per unit of x. At the window's left side, x = 52, it is at
    // y = 426, below the window's end at 406, so the pocket stays off the light area.
    pocket.moveTo(0, 400);
    pocket.lineTo(240, 520);
    pocket.lineTo(W, 400);
    pocket.lineTo(W, H);
    pocket.lineTo(0, H);
    pocket.closeSubpath();
    // Clipping to the back gives the pocket the envelope's rounded lower corners; the seam is
    // clipped for the same reason.
    a.fill(back.intersected(pocket), a.accentFill(QRectF(0, 400, W, H - 400)));
    QPainterPath seam;
    seam.moveTo(0, 400);
    seam.lineTo(240, 520);
    seam.lineTo(W, 400);
    QColor light = Qt::white;
    light.setAlphaF(0.3f);
    a.fill(back.intersected(Paint::stroked(seam, 3)), light);
    a.captionText(a.onAccent());
}

// The strings go in before the board, which starts at 150 and covers their ends. The two small
// knobs at those ends, y = 168, are drawn after the board so they stay visible on it.
void sign(Art& a) {
    const double H = a.layout.size.height();
    const QColor cord = mix(a.p.ink, QColor("#555555"), 0.5);
    QPainterPath strings;
    strings.moveTo(76, 168);
    strings.lineTo(240, 28);
    strings.lineTo(404, 168);
    a.fill(Paint::stroked(strings, 5), cord);
    a.fill(Paint::circle({240, 28}, 13), cord);
    a.fill(Paint::circle({240, 28}, 5), mix(cord, Qt::white, 0.5));
    const QRectF board(20, 150, 440, H - 150);
    a.fill(Paint::roundedRect(board, 26), a.accentFill(board));
    QColor edge = Qt::white;
    edge.setAlphaF(0.45f);
    QPainterPath inner;
    inner.addRoundedRect(board.adjusted(14, 14, -14, -14), 18, 18);
    a.fill(Paint::stroked(inner, 3), edge);
    a.fill(Paint::circle({76, 168}, 7), cord);
    a.fill(Paint::circle({404, 168}, 7), cord);
    a.window(18);
    a.captionText(a.onAccent());
}

// Grows the rectangle by the margin on all four sides, so a square stays square; a margin of 0
// returns the code's own rectangle.
QRectF around(const QRectF& code, double margin) {
    return code.adjusted(-margin, -margin, margin, margin);
}

} // namespace

// The enumerator's value is the index, so the strings must follow the order of FrameDesign.
const char* frameDesignKey(FrameDesign design) {
    static const char* const keys[] = {
        "card",  "banner", "bubble", "ticket", "phone",      "ribbon", "corners",  "polaroid",
        "stamp", "tag",    "seal",   "bag",    "chalkboard", "arrow",  "envelope", "sign"};
    return keys[int(design)];
}

namespace {

// Each design is drawn on its own grid; the picture scales it so that the code's
// rectangle is exactly kFrameCodeSide pixels.
FrameLayout designLayout(FrameDesign design) {
    // Each result lists size, code, caption and window in that order. The code rectangle must be
    // square and not empty: the scale is computed from its width alone, by division.
    switch (design) {
    case FrameDesign::Card: {
        const QRectF code(56, 56, 368, 368);
        return {{480, 620}, code, {40, 466, 400, 100}, around(code, 22)};
    }
    case FrameDesign::Banner: {
        const QRectF code(60, 206, 360, 360);
        return {{480, 640}, code, {40, 40, 400, 80}, around(code, 18)};
    }
    case FrameDesign::Bubble: {
        const QRectF code(58, 58, 364, 364);
        return {{480, 660}, code, {70, 566, 340, 64}, around(code, 22)};
    }
    case FrameDesign::Ticket: {
        const QRectF code(58, 58, 364, 364);
        return {{480, 660}, code, {40, 516, 400, 104}, around(code, 22)};
    }
    case FrameDesign::Phone: {
        const QRectF code(80, 152, 320, 320);
        return {{480, 780}, code, {116, 530, 248, 56}, around(code, 14)};
    }
    case FrameDesign::Ribbon: {
        const QRectF code(78, 54, 324, 324);
        return {{480, 580}, code, {70, 440, 340, 70}, around(code, 14)};
    }
    case FrameDesign::Corners: {
        const QRectF code(66, 66, 348, 348);
        return {{480, 600}, code, {40, 470, 400, 84}, around(code, 16)};
    }
    case FrameDesign::Polaroid: {
        const QRectF code(56, 56, 364, 364);
        return {{480, 640}, code, {46, 474, 384, 100}, around(code, 10)};
    }
    case FrameDesign::Stamp: {
        const QRectF code(70, 66, 340, 340);
        return {{480, 600}, code, {50, 436, 380, 72}, around(code, 14)};
    }
    case FrameDesign::Tag: {
        const QRectF code(58, 160, 364, 364);
        return {{480, 700}, code, {40, 574, 400, 92}, around(code, 22)};
    }
    case FrameDesign::Seal: {
        const QRectF code(110, 110, 260, 260);
        return {{480, 480}, code, {40, 4, 400, 60}, around(code, 0)};
    }
    case FrameDesign::Bag: {
        const QRectF code(76, 230, 328, 328);
        return {{480, 720}, code, {50, 608, 380, 80}, around(code, 18)};
    }
    case FrameDesign::Chalkboard: {
        const QRectF code(80, 160, 320, 320);
        return {{480, 660}, code, {50, 46, 380, 80}, around(code, 16)};
    }
    case FrameDesign::Arrow: {
        const QRectF code(74, 198, 332, 332);
        return {{480, 640}, code, {40, 36, 400, 70}, around(code, 18)};
    }
    case FrameDesign::Envelope: {
        const QRectF code(70, 48, 340, 340);
        return {{480, 680}, code, {50, 566, 380, 80}, around(code, 18)};
    }
    case FrameDesign::Sign: {
        const QRectF code(78, 204, 324, 324);
        return {{480, 700}, code, {50, 582, 380, 80}, around(code, 16)};
    }
    }
    // Reached only when the value is none of the enumerators handled above.
    return {};
}

// From the design's grid to picture pixels, with the code's rectangle on whole pixels.
QTransform toPicture(const FrameLayout& design) {
    // For Card this is 300 / 368, about 0.815, which would put the code's left edge at 45.65.
    const double k = kFrameCodeSide / design.code.width();
    QTransform t;
    // Added after scaling, since QTransform applies the last call to a point first. The shift is
    // therefore in pixels and at most half of one: for Card about 0.35 moves 45.65 to 46.
    t.translate(std::round(design.code.left() * k) - design.code.left() * k,
                std::round(design.code.top() * k) - design.code.top() * k);
    t.scale(k, k);
    return t;
}

} // namespace

// The same scale and transform as in drawing, so the reported rectangles match the picture.
// Caption and window are mapped but not rounded; a Card comes out as 391 by 505 pixels.
FrameLayout frameLayout(FrameDesign design) {
    const FrameLayout d = designLayout(design);
    const double k = kFrameCodeSide / d.code.width();
    const QTransform t = toPicture(d);
    const QPointF codeOrigin = t.map(d.code.topLeft());
    // The mapped origin is a whole number apart from floating-point residue. Rounding it and
    // setting the side directly gives the exact rectangle the code needs.
    return {QSize(int(std::lround(d.size.width() * k)), int(std::lround(d.size.height() * k))),
            QRectF(std::round(codeOrigin.x()), std::round(codeOrigin.y()), kFrameCodeSide,
                   kFrameCodeSide),
            t.mapRect(d.caption), t.mapRect(d.window)};
}

QImage drawFrame(FrameDesign design, const Palette& palette, const QString& caption,
                 std::optional<Icon> icon) {
    // Two layouts are in play: this one in grid units for the drawing functions, and the pixel one
    // below for the size of the canvas.
    const FrameLayout layout = designLayout(design);
    const FrameLayout picture = frameLayout(design);
    QImage image = Paint::canvas(picture.size.width(), picture.size.height());
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    // From here on the painter takes grid coordinates. Handing the pixel layout to the design
    // functions would scale it twice.
    g.setTransform(toPicture(layout));
    Art art{g, palette, layout, caption, icon};
    switch (design) {
    case FrameDesign::Card:
        card(art);
        break;
    case FrameDesign::Banner:
        banner(art);
        break;
    case FrameDesign::Bubble:
        bubble(art);
        break;
    case FrameDesign::Ticket:
        ticket(art);
        break;
    case FrameDesign::Phone:
        phone(art);
        break;
    case FrameDesign::Ribbon:
        ribbon(art);
        break;
    case FrameDesign::Corners:
        corners(art);
        break;
    case FrameDesign::Polaroid:
        polaroid(art);
        break;
    case FrameDesign::Stamp:
        stamp(art);
        break;
    case FrameDesign::Tag:
        tag(art);
        break;
    case FrameDesign::Seal:
        seal(art);
        break;
    case FrameDesign::Bag:
        bag(art);
        break;
    case FrameDesign::Chalkboard:
        chalkboard(art);
        break;
    case FrameDesign::Arrow:
        arrow(art);
        break;
    case FrameDesign::Envelope:
        envelope(art);
        break;
    case FrameDesign::Sign:
        sign(art);
        break;
    }
    g.end();
    return image;
}
