/*
 * Draws the home screen's tool buttons entirely by hand, in one of three shapes fixed at
 * construction. paintEvent sends each repaint to the painter for its shape, and the three share
 * paintBadge for the symbol. Heights depend on the shape alone, so a change of detail or separator
 * needs a repaint but no new layout. A focus ring goes on top when focus arrived during keyboard
 * navigation.
 */
#include "ToolTile.h"

#include "ui/Theme.h"
#include "platform/Images.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int tileHeight = 104;
constexpr int rowHeight = 62;
constexpr int heroHeight = 92;

// Works on its own copy, so the accent and theme colours passed in stay as they are.
QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}
} // namespace

// The height is fixed to the size hint while the width grows with the layout. TabFocus lets the
// Tab key reach the button but keeps a mouse click from giving it focus.
ToolTile::ToolTile(Shape shape, const QString& symbol, const QString& caption, const QColor& accent,
                   QWidget* parent)
    : QPushButton(parent), shape_(shape), symbol_(symbol), caption_(caption), accent_(accent) {
    setAccessibleName(caption);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setFocusPolicy(Qt::TabFocus);
    Theme::keyboardNavigation(); // starts watching input before the first focus arrives
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The detail is also the accessible description. Tiles store it but do not draw it.
void ToolTile::setDetail(const QString& detail) {
    detail_ = detail;
    setAccessibleDescription(detail);
    update();
}

void ToolTile::setSeparatorAbove(bool on) {
    separatorAbove_ = on;
    update();
}

QSize ToolTile::sizeHint() const {
    switch (shape_) {
    case Shape::Tile:
        return {100, tileHeight};
    case Shape::Row:
        return {300, rowHeight};
    case Shape::Hero:
        return {350, heroHeight};
    }
    // Reached only if shape_ holds a value outside the enum; the result is an invalid size.
    return {};
}

// Lets a layout squeeze the width down to 80 but never the height.
QSize ToolTile::minimumSizeHint() const {
    return {80, sizeHint().height()};
}

// The base class's paintEvent is not called, so no native button look or focus frame appears, and
// the pressed state is left to the shape painters.
void ToolTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (shape_) {
    case Shape::Tile:
        paintTile(p);
        break;
    case Shape::Row:
        paintRow(p);
        break;
    case Shape::Hero:
        paintHero(p);
        break;
    }
    if (keyboardFocus_) {
        const double radius = shape_ == Shape::Hero ? 20 : 14;
        // The hero card is itself painted in the brand colours, so its ring uses ink to stand out.
        p.setPen(QPen(shape_ == Shape::Hero ? QColor(Theme::ink) : Theme::brandStart, 2));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide reaches 1 pixel to each side of its path. Moving the path in by 1 keeps the
        // whole stroke inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
}

// The answer is taken once, when focus arrives, and kept until focus leaves.
void ToolTile::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = Theme::keyboardNavigation();
    QPushButton::focusInEvent(event);
    update();
}

void ToolTile::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QPushButton::focusOutEvent(event);
    update();
}

// Sizes follow from the badge's width: at 54 the corner radius is 16.2 and the glyph int(29.16) =
// 29 pixels, centred. If no image comes back for the symbol, the badge stays plain. The painter is
// left without a pen, so callers set one before drawing text.
void ToolTile::paintBadge(QPainter& p, const QRectF& badge, const QColor& fill,
                          const QColor& glyph) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(badge, badge.width() * 0.3, badge.width() * 0.3);
    const int side = int(badge.width() * 0.54);
    if (auto icon = Images::tinted(symbol_, QSize(side, side), glyph))
        p.drawImage(QRectF(badge.center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side)),
                    *icon);
}

void ToolTile::paintTile(QPainter& p) {
    const QRectF r = rect();
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(accent_, 22));
        p.drawRoundedRect(r, 14, 14);
    }
    const QRectF badge((r.width() - 54) / 2, 10, 54, 54);
    paintBadge(p, badge, withAlpha(accent_, 30), accent_);
    p.setPen(Theme::ink);
    p.setFont(Theme::font(13, QFont::DemiBold));
    // At a height of 104 the badge ends at 64, the caption starts at 71 and has 31 pixels, ending
    // 2 above the lower edge.
    const QRectF text(4, badge.bottom() + 7, r.width() - 8, r.height() - badge.bottom() - 9);
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, caption_);
}

// Lays out from left to right: badge, text, chevron. In a row 300 wide the badge ends at 50, the
// text runs from 62 to 266 and the chevron from 274 to 288.
void ToolTile::paintRow(QPainter& p) {
    const QRectF r = rect();
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(accent_, 22));
        p.drawRoundedRect(r, 12, 12);
    }
    const QRectF badge(8, (r.height() - 42) / 2, 42, 42);
    if (separatorAbove_) {
        p.setPen(QPen(Theme::hairline, 1));
        p.drawLine(QPointF(badge.right() + 12, 0.5), QPointF(r.right() - 8, 0.5));
    }
    paintBadge(p, badge, withAlpha(accent_, 30), accent_);

    const double textLeft = badge.right() + 12;
    const double textWidth = r.width() - textLeft - 34;
    const QFont captionFont = Theme::font(15, QFont::DemiBold);
    const QFont detailFont = Theme::font(13);
    const bool twoLines = !detail_.isEmpty();
    const double captionHeight = QFontMetricsF(captionFont).height();
    const double detailHeight = QFontMetricsF(detailFont).height();
    // Caption and detail are centred as one block. With line heights of 18 and 16 the block is 35
    // and starts at 13.5 in a 62 pixel row; the caption alone would start at 22.
    const double block = captionHeight + (twoLines ? detailHeight + 1 : 0);
    double y = (r.height() - block) / 2;
    p.setFont(captionFont);
    p.setPen(Theme::ink);
    p.drawText(QRectF(textLeft, y, textWidth, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(captionFont).elidedText(caption_, Qt::ElideRight, textWidth));
    if (twoLines) {
        y += captionHeight + 1;
        p.setFont(detailFont);
        p.setPen(Theme::secondaryInk);
        p.drawText(QRectF(textLeft, y, textWidth, detailHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(detailFont).elidedText(detail_, Qt::ElideRight, textWidth));
    }
    if (auto chevron = Images::tinted(QStringLiteral("chevron.right"), QSize(14, 14),
                                      withAlpha(Theme::secondaryInk, 150)))
        p.drawImage(QRectF(r.width() - 26, (r.height() - 14) / 2, 14, 14), *chevron);
}

// Paints from back to front: shadow, gradient, rings, pressed shade, then badge and text. The card
// is 3 pixels shorter than the widget, which leaves room for the shadow: 89 of 92, with the shadow
// ending at 92.
void ToolTile::paintHero(QPainter& p) {
    const QRectF r = QRectF(rect()).adjusted(0, 0, 0, -3);
    // The card's own shadow, then the gradient face.
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Theme::brandEnd, 40));
    p.drawRoundedRect(r.translated(0, 3), 20, 20);
    QLinearGradient face(r.topLeft(), r.bottomRight());
    face.setColorAt(0, Theme::brandStart);
    face.setColorAt(1, Theme::brandEnd);
    p.setBrush(face);
    p.drawRoundedRect(r, 20, 20);
    // Two soft rings in the corner give the card some depth.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(r, 20, 20);
    // Both circles reach past the card's edge, so they are cut to its rounded outline. The
    // surrounding save and restore lift the clip again before the text is drawn.
    p.setClipPath(clip);
    p.setBrush(QColor(255, 255, 255, 22));
    p.drawEllipse(QPointF(r.right() - 30, r.top() + 4), 64, 64);
    p.drawEllipse(QPointF(r.right() - 4, r.bottom() + 6), 44, 44);
    p.restore();
    if (isDown()) {
        p.setBrush(QColor(0, 0, 0, 36));
        p.drawRoundedRect(r, 20, 20);
    }

    const QRectF badge(18, (r.height() - 52) / 2, 52, 52);
    paintBadge(p, badge, QColor(255, 255, 255, 48), Qt::white);
    const double textLeft = badge.right() + 14;
    const double textWidth = r.width() - textLeft - 40;
    const QFont captionFont = Theme::font(18, QFont::Bold);
    const QFont detailFont = Theme::font(13);
    const double captionHeight = QFontMetricsF(captionFont).height();
    const double detailHeight = QFontMetricsF(detailFont).height();
    // Room for the detail line is kept even when detail_ is empty, so the caption stays at the
    // same height; paintRow instead centres a lone caption.
    double y = (r.height() - captionHeight - detailHeight - 2) / 2;
    p.setPen(Qt::white);
    p.setFont(captionFont);
    p.drawText(QRectF(textLeft, y, textWidth, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
               caption_);
    y += captionHeight + 2;
    p.setPen(QColor(255, 255, 255, 215));
    p.setFont(detailFont);
    p.drawText(QRectF(textLeft, y, textWidth, detailHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(detailFont).elidedText(detail_, Qt::ElideRight, textWidth));
    if (auto chevron = Images::tinted(QStringLiteral("chevron.right"), QSize(16, 16), Qt::white))
        p.drawImage(QRectF(r.width() - 34, (r.height() - 16) / 2, 16, 16), *chevron);
}
