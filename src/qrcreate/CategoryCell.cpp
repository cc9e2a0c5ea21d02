/*
 * Draws a template category as a pill-shaped chip: a label holds the name, while paintEvent picks
 * the fill from selected_. The constructor sets the font and margins that sizeFor has to match,
 * then runs setCellSelected once so that text colour, checked state and fill agree from the start.
 * Later changes of selection go through setCellSelected too.
 */
#include "qrcreate/CategoryCell.h"
#include "platform/PressAction.h"
#include "platform/TextLabel.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <cmath>

namespace {
// The system's light grey (gray 6).
const QColor chipGrey(0xF2, 0xF2, 0xF7);
} // namespace

CategoryCell::CategoryCell(QWidget* parent) : CollectionViewCell(parent) {
    setObjectName(reuseIdentifier);
    lblTitle = newLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setFont(Theme::font(kFontSize, QFont::DemiBold));
    lblTitle->setContentsMargins(16, 8, 16, 8);
    // The label covers the whole chip, so presses have to pass through it to reach the cell.
    lblTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCheckable(true); // screen readers announce the selected chip as checked
    pressesLikeAClick(this);
    setCellSelected(false);
}

QSizeF CategoryCell::sizeFor(const QString& name) {
    const QFontMetricsF metrics(Theme::font(kFontSize, QFont::DemiBold));
    // The 32 is the label's 16 left and 16 right margins: a text advance of 61.3 gives 62 + 32 =
    // 94.
    return QSizeF(std::ceil(metrics.horizontalAdvance(name)) + 32, kHeight);
}

void CategoryCell::setTitle(const QString& title) {
    lblTitle->setText(title);
    setAccessibleName(title);
    setAccessibleDescription(QStringLiteral("Template category"));
}

void CategoryCell::setCellSelected(bool selected) {
    selected_ = selected;
    lblTitle->setStyleSheet(selected ? QStringLiteral("color: white;")
                                     : QStringLiteral("color: #14151F;"));
    setChecked(selected);
    update();
}

void CategoryCell::resizeEvent(QResizeEvent*) {
    lblTitle->setGeometry(rect());
}

void CategoryCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF pill = QRectF(rect());
    const double radius = pill.height() / 2;
    if (selected_) {
        QLinearGradient fill(pill.topLeft(), pill.topRight());
        fill.setColorAt(0, Theme::brandStart);
        fill.setColorAt(1, Theme::brandEnd);
        p.setBrush(fill);
    } else {
        p.setBrush(chipGrey);
    }
    p.drawRoundedRect(pill, radius, radius);
    if (hasFocus()) {
        // Insetting by 1 keeps the 2-wide outline, which spreads 1 to each side of its path,
        // inside the chip.
        p.setPen(QPen(Theme::brandStart, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(pill.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}
