/*
 * Builds the styled labels, buttons, header rows and painted surfaces that screens are put
 * together from. pushedScreenLayout creates a screen's column and fills its top through headerBar,
 * which in turn gets its back button from iconButton. One shared input watcher records whether the
 * keyboard is in use; an icon button reads it when it gains focus and turns the answer into a
 * property that its style sheet matches. The paint functions draw with the caller's painter,
 * except paintScreenBackground, which opens its own.
 */
#include "Theme.h"
#include "platform/TextLabel.h"

#include "platform/Images.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>

namespace {
// Watches the user's input: a Tab key starts keyboard navigation, a mouse or
// touch press ends it.
class InputWatcher : public QObject {
public:
    bool keyboard = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Other keys leave the flag as it is, so typing neither starts nor ends keyboard
            // navigation. The filter sees Tab before the focus moves, so the button receiving
            // focus already reads the new state.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                keyboard = true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            keyboard = false;
            break;
        default:
            break;
        }
        // The base filter returns false, so watched events still reach their targets.
        return QObject::eventFilter(watched, event);
    }
};

// A button that shows its focus ring only while the user moves with the keyboard.
class IconButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void focusInEvent(QFocusEvent* event) override {
        setKeyboardFocus(Theme::keyboardNavigation());
        QPushButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        setKeyboardFocus(false);
        QPushButton::focusOutEvent(event);
    }

private:
    void setKeyboardFocus(bool on) {
        setProperty("keyboardFocus", on);
        // Qt does not re-evaluate property selectors in a style sheet when a property changes;
        // unpolishing and polishing again makes the ring appear or vanish.
        style()->unpolish(this);
        style()->polish(this);
    }
};
} // namespace

namespace Theme {

bool keyboardNavigation() {
    // Created once, on the first call, which therefore has to come after the application object
    // exists: without it no filter is installed and the flag stays false. The application then
    // owns the watcher.
    static InputWatcher* watcher = [] {
        auto* w = new InputWatcher;
        if (QCoreApplication::instance()) {
            w->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(w);
        }
        return w;
    }();
    return watcher->keyboard;
}

QFont font(double points, QFont::Weight weight) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // The size is set in pixels and loses its fraction: 16.9 becomes 16.
    f.setPixelSize(int(points));
    f.setWeight(weight);
    return f;
}

QString primaryButtonStyle() {
    // The gradient repeats the values of brandStart and brandEnd as text, so a change of brand
    // colour has to be made here too.
    return QStringLiteral(
        "QPushButton { color: white; border: none; border-radius: 16px; font-size: 17px;"
        " font-weight: 600; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 #5B5FEF, stop:1 #9B4DE6); }"
        "QPushButton:pressed { background: #4B4FD8; }");
}

QLabel* titleLabel(const QString& text, QWidget* parent, double points) {
    auto* label = newLabel(text, parent);
    label->setFont(font(points, QFont::Bold));
    label->setStyleSheet(QStringLiteral("color: #14151F;"));
    label->setAlignment(Qt::AlignCenter);
    // The Maximum policy stops the label growing taller than its size hint, so spare height goes
    // to other items in the layout.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return label;
}

QLabel* bodyLabel(const QString& text, QWidget* parent) {
    auto* label = newLabel(text, parent);
    label->setFont(font(16));
    label->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    // Wrapped text asks for more height than it needs; keep it under the title.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return label;
}

void paintScreenBackground(QWidget* screen) {
    // A painter on a widget works only during that widget's paint event, so call this from the
    // screen's paintEvent.
    QPainter p(screen);
    p.fillRect(screen->rect(), background);
}

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    auto* label = newLabel(text, parent);
    label->setFont(font(17, QFont::Bold));
    label->setStyleSheet(QStringLiteral("color: #14151F;"));
    return label;
}

void paintCard(QPainter& p, const QRectF& rect, double radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Two offset layers read as a soft shadow without a blur pass on every repaint.
    p.setBrush(QColor(0x1E, 0x20, 0x50, 10));
    // The layers go from lowest to topmost. The card covers most of both, leaving a strip 3 units
    // deep below it that is darker in its first unit, where the two layers overlap.
    p.drawRoundedRect(rect.translated(0, 3), radius, radius);
    p.setBrush(QColor(0x1E, 0x20, 0x50, 14));
    p.drawRoundedRect(rect.translated(0, 1), radius, radius);
    p.setBrush(surface);
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

void paintAppMark(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, brandStart);
    g.setColorAt(1, brandEnd);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, r.width() * 0.28, r.width() * 0.28);
    // Sizes follow the width alone: a mark 100 wide has corners of radius 28 and a glyph of 52,
    // centred with 24 left on either side. Without a glyph picture, only the gradient square is
    // drawn.
    const QSize glyph(int(r.width() * 0.52), int(r.width() * 0.52));
    if (auto mark = Images::tinted(QStringLiteral("qrcode"), glyph, Qt::white))
        p.drawImage(
            QRectF(r.center() - QPointF(glyph.width() / 2.0, glyph.height() / 2.0), QSizeF(glyph)),
            *mark);
    p.restore();
}

QPushButton* iconButton(const QString& symbol, const QString& accessibleName, QWidget* parent) {
    keyboardNavigation(); // starts watching input before the first focus arrives
    auto* button = new IconButton(parent);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setIcon(Images::icon(symbol, QSize(22, 22), ink));
    button->setIconSize(QSize(22, 22));
    // The fixed size goes with the 22px radius in the style below: half of 44 makes the button a
    // circle.
    button->setFixedSize(44, 44);
    button->setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab only, so a click does not move it here.
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; border: 1px solid #E8E9F1; border-radius: 22px; }"
        "QPushButton:pressed { background: #ECEDF5; }"
        "QPushButton[keyboardFocus=\"true\"] { border: 2px solid #5B5FEF; }"));
    return button;
}

HeaderBar headerBar(const QString& title, QWidget* parent) {
    HeaderBar bar;
    // The row has no parent yet, so the caller must add it to a layout, which then owns it; the
    // button and the title belong to `parent` from the start.
    bar.row = new QHBoxLayout;
    bar.row->setContentsMargins(16, 0, 16, 0);
    bar.row->setSpacing(12);
    bar.backButton = iconButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), parent);
    bar.backButton->setObjectName(QStringLiteral("BackBtn"));
    bar.title = newLabel(title, parent);
    bar.title->setObjectName(QStringLiteral("lblTitle"));
    bar.title->setFont(font(24, QFont::Bold));
    bar.title->setStyleSheet(QStringLiteral("color: #14151F;"));
    bar.row->addWidget(bar.backButton);
    // The stretch of 1 gives the title the remaining width and keeps the button at the left edge.
    bar.row->addWidget(bar.title, 1);
    return bar;
}

PushedScreenLayout pushedScreenLayout(const QString& title, QWidget* screen) {
    PushedScreenLayout layout;
    // Installs itself as the layout of `screen`, which must not have one already.
    layout.column = new QVBoxLayout(screen);
    // The top margin comes to 53. The sides stay at 0 because the header row brings its own inset
    // of 16, so a screen's body has to set its own side margins.
    layout.column->setContentsMargins(0, 47 + 6, 0, 34);
    layout.column->setSpacing(0);
    layout.header = headerBar(title, screen);
    layout.column->addLayout(layout.header.row);
    return layout;
}

} // namespace Theme
