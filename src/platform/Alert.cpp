/*
 * Collects a title, message, actions, text fields and accessory views, and turns them into a card
 * over a dimmed background the first time it is shown. build() runs once, from showEvent(), and
 * places everything by the widget's size at that moment, so content and size should be settled
 * before showing. Button clicks, tapAction(), Return, Escape and a tap outside a sheet can end in
 * finish(), which closes the alert and then runs that action's handler. dismiss() closes it
 * without running an action.
 */
#include "Alert.h"
#include "TextLabel.h"

#include "Dispatch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Space kept between an alert card and the window's edges.
constexpr int kEdge = 24;
// Selectors match object names and the cancel and destructive properties given out in build(), so
// a name changed there must be changed here too.
const char* kCardStyle = R"(
QFrame#alertCard { background: #F4F4F7; border-radius: 14px; }
QFrame#sheetCancelCard { background: #FFFFFF; border-radius: 14px; }
QLabel#alertTitle { color: #111; font-size: 17px; font-weight: 600; }
QLabel#alertMessage { color: #222; font-size: 13px; }
QLineEdit { background: white; border: 1px solid #C8C8CE; border-radius: 6px; padding: 6px;
            font-size: 14px; color: #111; }
QPushButton { background: transparent; border: none; border-top: 1px solid #D5D5DA;
              color: #0A66E4; font-size: 17px; min-height: 44px; }
QPushButton:pressed { background: #E2E2E8; }
QPushButton[cancel="true"] { font-weight: 600; }
QPushButton[destructive="true"] { color: #E5322D; }
)";
} // namespace

AlertController::AlertController(const QString& title, const QString& message, Style style)
    : title_(title), message_(message), style_(style) {
    setObjectName(QStringLiteral("AlertController"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Return and Escape reach the alert from its fields and buttons.
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QString::fromLatin1(kCardStyle));
    hide();
}

void AlertController::addAction(const QString& title, ActionStyle style,
                                std::function<void()> handler) {
    actions_.append({title, style, std::move(handler)});
}

// The field waits as a hidden child until build() moves it into the card. The first one also
// becomes the focus proxy, so focus given to the alert goes to it.
QLineEdit* AlertController::addTextField(const QString& placeholder, const QString& text) {
    auto* field = new QLineEdit(this);
    field->setPlaceholderText(placeholder);
    field->setText(text);
    field->setAccessibleName(placeholder);
    field->hide();
    if (fields_.isEmpty())
        setFocusProxy(field);
    fields_ << field;
    return field;
}

QStringList AlertController::actionTitles() const {
    QStringList titles;
    for (const auto& a : actions_)
        titles << a.title;
    return titles;
}

AlertController::ActionStyle AlertController::actionStyle(const QString& title) const {
    for (const auto& a : actions_)
        if (a.title == title)
            return a.style;
    return ActionStyle::Default;
}

// With duplicate titles the first match wins; false means that no action has this title and the
// alert is left as it was.
bool AlertController::tapAction(const QString& title) {
    for (int i = 0; i < actions_.size(); ++i)
        if (actions_[i].title == title) {
            finish(i);
            return true;
        }
    return false;
}

void AlertController::dismiss(std::function<void()> completion) {
    hide();
    close();
    if (completion)
        Dispatch::onMain(std::move(completion));
}

// The frame is in card coordinates, because build() makes the view a child of the card.
void AlertController::addAccessoryView(QWidget* view, const QRect& frame) {
    view->setParent(this);
    view->hide();
    accessories_.append({view, frame});
}

void AlertController::finish(int index) {
    // A copy of the handler is taken because close() schedules this object for deletion. The alert
    // is hidden before the call, so a handler that opens another alert starts with this one out of
    // the way.
    auto handler = actions_[index].handler;
    hide();
    close();
    if (handler)
        handler();
}

void AlertController::showEvent(QShowEvent* event) {
    build();
    QWidget::showEvent(event);
    if (!fields_.isEmpty())
        fields_.first()->setFocus();
    else
        setFocus();
}

void AlertController::mousePressEvent(QMouseEvent* event) {
    // Tapping outside an action sheet cancels it, as on a phone.
    if (style_ == Style::ActionSheet && card_ && !card_->geometry().contains(event->pos())) {
        // A sheet without a cancel action stays open; the press is accepted below and goes no
        // further.
        for (int i = 0; i < actions_.size(); ++i)
            if (actions_[i].style == ActionStyle::Cancel) {
                finish(i);
                return;
            }
    }
    event->accept();
}

void AlertController::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 100));
}

void AlertController::build() {
    if (built_)
        return;
    built_ = true;
    const bool sheet = style_ == Style::ActionSheet;

    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("alertCard"));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(0);

    // Title and message scroll inside the card, so a long scanned text is read whole instead
    // of pushing the card's ends out of the window.
    auto* text = new QWidget;
    text->setObjectName(QStringLiteral("alertText"));
    auto* textColumn = new QVBoxLayout(text);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(0);
    auto addLabel = [&](const QString& words, const char* name) {
        if (words.isEmpty())
            return;
        QLabel* label = newLabel(words, text);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(16, 0, 16, 4);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        textColumn->addWidget(label);
    };
    addLabel(title_, "alertTitle");
    addLabel(message_, "alertMessage");
    textScroll_ = new QScrollArea(card_);
    textScroll_->setObjectName(QStringLiteral("alertTextScroll"));
    textScroll_->setFrameShape(QFrame::NoFrame);
    textScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textScroll_->setWidgetResizable(true);
    textScroll_->setFocusPolicy(Qt::NoFocus);
    textScroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QWidget#alertText { background: transparent; }"));
    textScroll_->setWidget(text);
    column->addWidget(textScroll_);

    for (QLineEdit* field : fields_) {
        auto* wrap = new QWidget(card_);
        auto* l = new QHBoxLayout(wrap);
        l->setContentsMargins(16, 8, 16, 0);
        // setParent() hides a widget, so the field has to be shown again after the move.
        field->setParent(wrap);
        field->show();
        l->addWidget(field);
        column->addWidget(wrap);
    }
    column->addSpacing(14);

    auto makeButton = [this](int index, QWidget* parent) {
        auto* b = new QPushButton(actions_[index].title, parent);
        b->setObjectName(QStringLiteral("alertAction_") + actions_[index].title);
        // The style sheet reads these properties when the button is first styled, so they are set
        // before it is shown.
        b->setProperty("cancel", actions_[index].style == ActionStyle::Cancel);
        b->setProperty("destructive", actions_[index].style == ActionStyle::Destructive);
        b->setCursor(Qt::PointingHandCursor);
        // Focus comes by Tab and not by clicking, which is what lets keyPressEvent() treat a
        // focused button as a deliberate choice.
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, this, [this, index] { finish(index); });
        buttons_ << b;
        return b;
    };

    QFrame* cancelCard = nullptr;
    // Two actions share a row in a plain alert; fields, a sheet or any other count stack them.
    const bool sideBySide = !sheet && actions_.size() == 2 && fields_.isEmpty();
    if (sideBySide) {
        auto* row = new QHBoxLayout();
        row->setSpacing(0);
        for (int i = 0; i < 2; ++i) {
            auto* b = makeButton(i, card_);
            if (i == 1)
                b->setStyleSheet(QStringLiteral("border-left: 1px solid #D5D5DA;"));
            row->addWidget(b);
        }
        column->addLayout(row);
    } else {
        for (int i = 0; i < actions_.size(); ++i) {
            if (sheet && actions_[i].style == ActionStyle::Cancel) {
                cancelCard = new QFrame(this);
                cancelCard->setObjectName(QStringLiteral("sheetCancelCard"));
                auto* l = new QVBoxLayout(cancelCard);
                l->setContentsMargins(0, 0, 0, 0);
                auto* b = makeButton(i, cancelCard);
                b->setStyleSheet(QStringLiteral("border: none;"));
                l->addWidget(b);
                continue;
            }
            column->addWidget(makeButton(i, card_));
        }
    }

    const int width = sheet ? this->width() - 16 : 270;
    card_->setFixedWidth(width);
    // The card may use the height less 24 at top and bottom, 752 of an 800-pixel window. A sheet
    // keeps 34 below it in place of 24, leaving 742, and a 44-pixel cancel card with its gap of 8
    // would take that to 690.
    int room = height() - 2 * kEdge;
    if (sheet) {
        room -= 34 - kEdge;
        if (cancelCard) {
            cancelCard->setFixedWidth(width);
            cancelCard->setFixedHeight(cancelCard->layout()->totalSizeHint().height());
            room -= cancelCard->height() + 8;
        }
    }
    // Has to come before the moves below, which use the card's final height.
    fitCard(width, room);
    if (sheet) {
        // Sheets are placed from the bottom up: cancel card, gap, then main card.
        int bottom = height() - 34;
        if (cancelCard) {
            cancelCard->move(8, bottom - cancelCard->height());
            cancelCard->show();
            bottom -= cancelCard->height() + 8;
        }
        card_->move(8, bottom - card_->height());
    } else {
        card_->move((this->width() - width) / 2, (height() - card_->height()) / 2);
    }
    // Accessories sit outside the layout, so they are placed by hand and raised above its
    // contents.
    for (const auto& [view, frame] : accessories_) {
        view->setParent(card_);
        view->setGeometry(frame);
        view->show();
        view->raise();
    }
    card_->show();
}

// Gives the text all the height it needs when the card fits in `room`, and otherwise as much
// as is left once the fields and buttons have theirs (the text then scrolls). Heights come from
// the width the card really has: word-wrapped labels asked without a width answer too little.
void AlertController::fitCard(int width, int room) {
    const auto heightAt = [width](const QLayout* layout) {
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                           : layout->totalSizeHint().height();
    };
    const int textHeight = heightAt(textScroll_->widget()->layout());
    // The text first gets its full height so that the whole card can be measured; the difference
    // is what the fields and buttons need. With 900 of text in a card of 1000 and room for 752,
    // the text is cut to 752 - 100 = 652, but not below 48.
    textScroll_->setFixedHeight(textHeight);
    const int whole = heightAt(card_->layout());
    if (whole > room)
        textScroll_->setFixedHeight(std::max(48, room - (whole - textHeight)));
    // If the 48-pixel floor still makes the card too tall, its height is capped at the room, and
    // at zero when the room is negative.
    card_->setFixedHeight(std::min(heightAt(card_->layout()), std::max(room, 0)));
}

// The action Return answers: the first plain action, else the cancel action, else the only
// one. A destructive action is never one key press away.
int AlertController::preferredAction() const {
    for (int i = 0; i < actions_.size(); ++i)
        if (actions_[i].style == ActionStyle::Default)
            return i;
    return cancelAction();
}

// The action Escape answers: the cancel action, else an alert's only button ("OK").
int AlertController::cancelAction() const {
    for (int i = 0; i < actions_.size(); ++i)
        if (actions_[i].style == ActionStyle::Cancel)
            return i;
    // -1 tells the callers that no action answers the key.
    return actions_.size() == 1 ? 0 : -1;
}

// Ignores a button focused by Tab, which keyPressEvent() puts first. The string is empty when no
// action answers Return.
QString AlertController::returnAction() const {
    const int index = preferredAction();
    return index < 0 ? QString() : actions_[index].title;
}

QString AlertController::escapeAction() const {
    const int index = cancelAction();
    return index < 0 ? QString() : actions_[index].title;
}

void AlertController::keyPressEvent(QKeyEvent* event) {
    int index = -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A button reached with Tab is the one a person means.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
            focused && buttons_.contains(focused)) {
            focused->click();
            return;
        }
        index = preferredAction();
        break;
    case Qt::Key_Escape:
        index = cancelAction();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (index < 0) {
        // With no action to answer, the base class gets the key and the alert stays open.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    finish(index);
}

void AlertController::setMessage(const QString& message) {
    // Before the first showing, storing the text is enough, as build() reads it. Afterwards an
    // existing label is updated in place but the heights set by fitCard() stay, so longer text
    // scrolls.
    message_ = message;
    if (auto* label = findChild<QLabel*>(QStringLiteral("alertMessage")))
        label->setText(message);
}
