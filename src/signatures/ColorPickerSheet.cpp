/*
 * Shows a colour chooser as a card at the bottom of the navigator's host, over a dimmed screen.
 * Each choice goes through select(), which updates the check marks and reports the colour at once
 * through didSelectColor. Done, a tap outside the card and the closing keys lead to finish(),
 * which reports the last colour through didFinish and closes the sheet. The sheet deletes itself
 * on closing, so a pointer to it must not be kept beyond that.
 */
#include "ColorPickerSheet.h"
#include "platform/PressAction.h"
#include "platform/TextLabel.h"

#include "platform/Navigator.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

const QList<ColorPickerSheet::Swatch>& ColorPickerSheet::swatches() {
    static const QList<Swatch> all{
        {QStringLiteral("White"), QColor(0xFF, 0xFF, 0xFF)},
        {QStringLiteral("Black"), QColor(0x00, 0x00, 0x00)},
        {QStringLiteral("Navy"), QColor(0x1B, 0x2A, 0x6B)},
        {QStringLiteral("Blue"), QColor(0x1E, 0x5B, 0xD8)},
        {QStringLiteral("Sky"), QColor(0x3A, 0xA7, 0xF0)},
        {QStringLiteral("Teal"), QColor(0x0E, 0x9F, 0x9A)},
        {QStringLiteral("Green"), QColor(0x1F, 0xA4, 0x5B)},
        {QStringLiteral("Yellow"), QColor(0xF5, 0xC5, 0x18)},
        {QStringLiteral("Orange"), QColor(0xEE, 0x7B, 0x22)},
        {QStringLiteral("Red"), QColor(0xFF, 0x00, 0x00)},
        {QStringLiteral("Pink"), QColor(0xE0, 0x4A, 0x86)},
        {QStringLiteral("Purple"), QColor(0x7B, 0x3F, 0xD6)},
    };
    return all;
}

// The navigator and its host must exist, as the host becomes the parent and sets the size. The
// sheet shows itself, so the callbacks are assigned afterwards.
ColorPickerSheet::ColorPickerSheet(Navigator* navigator, QColor selected)
    : QWidget(navigator->host()), navigator_(navigator), selected_(selected) {
    setObjectName(QStringLiteral("ColorPickerSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("colorCard"));
    card_->setStyleSheet(
        QStringLiteral("QFrame#colorCard { background: white; border-radius: 18px; }"));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(20, 18, 20, 30);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    auto* title = newLabel(QStringLiteral("Colours"), card_);
    title->setFont(Theme::font(18, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #14151F;"));
    done_ = new QPushButton(QStringLiteral("Done"), card_);
    done_->setObjectName(QStringLiteral("colorDone"));
    done_->setAccessibleName(QStringLiteral("Done"));
    done_->setCursor(Qt::PointingHandCursor);
    done_->setStyleSheet(QStringLiteral(
        "QPushButton { color: #5B5FEF; background: transparent; border: none; font-size: 17px;"
        " font-weight: 600; }"));
    connect(done_, &QPushButton::clicked, this, &ColorPickerSheet::finish);
    header->addWidget(title, 1);
    header->addWidget(done_);
    column->addLayout(header);
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    int index = 0;
    for (const Swatch& swatch : swatches()) {
        auto* button = new QPushButton(card_);
        button->setObjectName(QStringLiteral("swatch_") + swatch.name);
        button->setAccessibleName(swatch.name);
        button->setToolTip(swatch.name);
        button->setCheckable(true);
        pressesLikeAClick(button);
        button->setFixedSize(44, 44);
        button->setCursor(Qt::PointingHandCursor);
        // A ring that stands apart from the swatch's own colour, so dark inks (black, navy)
        // and white read as distinct discs; the chosen one and keyboard focus get the accent.
        const QColor ring =
            swatch.color.lightnessF() < 0.5 ? QColor(0xB8, 0xBA, 0xCB) : QColor(0x6B, 0x6E, 0x80);
        // The radius of 22 is half the fixed size, which makes a disc. The checked rule comes last
        // and so wins over the focus rule when both apply.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 2px solid %2;"
                                             " border-radius: 22px; }"
                                             "QPushButton:focus { border: 3px dashed #5B5FEF; }"
                                             "QPushButton:checked { border: 4px solid #5B5FEF; }")
                                  .arg(swatch.color.name(), ring.name()));
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, [this, c = swatch.color] { select(c); });
        // Six swatches to a row: index 7 goes to row 1, column 1.
        grid->addWidget(button, index / 6, index % 6, Qt::AlignCenter);
        buttons_.append(button);
        ++index;
    }
    column->addLayout(grid);
    // Marks the starting colour. The sheet is not visible yet, so select() reports nothing.
    select(selected_);
    // No layout manages the sheet, so it watches the host to follow its size.
    navigator->host()->installEventFilter(this);
    place();
    show();
    raise();
    setFocus();
}

ColorPickerSheet* ColorPickerSheet::current(Navigator* navigator) {
    if (!navigator || !navigator->host())
        return nullptr;
    return navigator->host()->findChild<ColorPickerSheet*>(QString(), Qt::FindDirectChildrenOnly);
}

// Sets every check mark anew, since clicking a checkable button toggles it and a second click on
// the chosen swatch would clear its mark. A colour outside the palette is kept in selected_ with
// no swatch marked.
void ColorPickerSheet::select(const QColor& color) {
    selected_ = color;
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(swatches().at(i).color == color);
    if (didSelectColor && isVisible())
        didSelectColor(color);
}

// The name must match exactly, with case; an unknown one returns false and leaves the selection
// alone.
bool ColorPickerSheet::choose(const QString& name) {
    for (const Swatch& swatch : swatches())
        if (swatch.name == name) {
            select(swatch.color);
            return true;
        }
    return false;
}

void ColorPickerSheet::finish() {
    if (!isVisible())
        return;
    // Hiding first makes the check above stop a second call, even one made from didFinish, so the
    // end is reported once.
    hide();
    if (didFinish)
        didFinish(selected_);
    close();
}

void ColorPickerSheet::place() {
    QWidget* host = parentWidget();
    setGeometry(host->rect());
    const int height = card_->sizeHint().height();
    // The card reaches 20 points below the host, which pushes its lower rounded corners out of
    // sight. With a host 800 high and a card of 200 it runs from 600 to 820; the larger bottom
    // margin in the constructor makes up for the hidden strip.
    card_->setGeometry(0, host->height() - height, host->width(), height + 20);
}

bool ColorPickerSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ColorPickerSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 90));
}

void ColorPickerSheet::mousePressEvent(QMouseEvent* event) {
    // A tap on the dimmed screen closes the chooser as a swipe down would.
    if (!card_->geometry().contains(event->position().toPoint()))
        finish();
    // Accepted inside and outside the card, so the press does not travel on to the host
    // underneath.
    event->accept();
}

// Escape ends the sheet just as Return does: the colour chosen so far is kept and reported, not
// undone.
void ColorPickerSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        finish();
        return;
    }
    QWidget::keyPressEvent(event);
}
