/*
 * Shows the welcome screen and lets the user past it only with the box ticked. The constructor
 * creates the parts and connects both buttons, and resizeEvent places the parts by hand because no
 * outer layout holds them. The tick button's checked state is the only record of acceptance until
 * Get Started is pressed; then it is stored as hasLaunchedBefore and the tab bar is pushed.
 */
#include "GetStartedVC.h"
#include "platform/PressAction.h"
#include "platform/TextLabel.h"

#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/Images.h"
#include "platform/Navigator.h"
#include "platform/Preferences.h"
#include "platform/Storyboard.h"
#include "settings/RemoteSettings.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The round gradient badge with the app's mark at the top of the screen.
class HeroBadge : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Theme::paintAppMark(p, QRectF(rect()).adjusted(4, 4, -4, -4));
    }
};
} // namespace

GetStartedVC::GetStartedVC() {
    hero_ = new HeroBadge(this);

    texts_ = new QWidget(this);
    auto* column = new QVBoxLayout(texts_);
    column->setContentsMargins(32, 0, 32, 0);
    column->setSpacing(12);
    column->addWidget(Theme::titleLabel(QStringLiteral("Welcome to Velunor"), texts_));
    column->addWidget(Theme::bodyLabel(
        QStringLiteral("Scan and create QR codes, turn paper into PDFs, sign documents and "
                       "make ID photos, all on your device."),
        texts_));
    column->addStretch(1);

    agreeRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(agreeRow_);
    row->setContentsMargins(28, 0, 28, 0);
    row->setSpacing(12);
    tickBtn = new QPushButton(agreeRow_);
    tickBtn->setObjectName(QStringLiteral("tickBtn"));
    tickBtn->setCheckable(true);
    pressesLikeAClick(tickBtn);
    // The button shows only an icon, so a screen reader needs this name to say what is being
    // accepted.
    tickBtn->setAccessibleName(QStringLiteral("Accept the Privacy Policy and Terms of Use"));
    tickBtn->setFixedSize(28, 28);
    tickBtn->setIconSize(QSize(20, 20));
    tickBtn->setCursor(Qt::PointingHandCursor);
    auto* agree = newMarkupLabel(
        QStringLiteral("I have read and accept the <b>Privacy Policy</b> and <b>Terms of Use</b>."),
        agreeRow_);
    agree->setFont(Theme::font(14));
    agree->setStyleSheet(QStringLiteral("color: #14151F;"));
    agree->setWordWrap(true);
    row->addWidget(tickBtn, 0, Qt::AlignTop);
    row->addWidget(agree, 1);

    GetStartedBtn = new QPushButton(QStringLiteral("Get Started"), this);
    GetStartedBtn->setObjectName(QStringLiteral("GetStartedBtn"));
    GetStartedBtn->setStyleSheet(Theme::primaryButtonStyle());
    GetStartedBtn->setCursor(Qt::PointingHandCursor);

    connect(tickBtn, &QPushButton::clicked, this, [this] { TickBtnAct(); });
    connect(GetStartedBtn, &QPushButton::clicked, this, [this] { GetStartedBtnTapped(); });
    // Gives the box its unticked look, since the clicked signal comes only with a press.
    updateTick();
}

void GetStartedVC::resizeEvent(QResizeEvent* event) {
    const int w = width(), h = height();
    const int top = safeAreaInsets().top();
    const int bottom = safeAreaInsets().bottom();
    // The badge is centred and sits 12 % of the height below the top inset. At 390 by 844 with an
    // inset of 47 it starts at x 120 and y 47 + 101 = 148.
    hero_->setGeometry((w - 150) / 2, top + int(h * 0.12), 150, 150);
    // QRect's bottom is y + height - 1, so a badge at y 148 ends at 297 and the texts start at
    // 329.
    texts_->setGeometry(0, hero_->geometry().bottom() + 32, w, 160);
    // The lower parts are stacked upwards from the bottom inset. With a height of 844 and an inset
    // of 34 the button lands at y 730 and the row at 658. The row reads the button's position, so
    // the button has to be placed first.
    GetStartedBtn->setGeometry(24, h - bottom - 24 - 56, w - 48, 56);
    agreeRow_->setGeometry(0, GetStartedBtn->y() - 24 - 48, w, 48);
    Screen::resizeEvent(event);
}

void GetStartedVC::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

void GetStartedVC::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
}

void GetStartedVC::updateTick() {
    const bool on = tickBtn->isChecked();
    tickBtn->setStyleSheet(
        on ? QStringLiteral(
                 "QPushButton { background: #5B5FEF; border: none; border-radius: 8px; }")
           : QStringLiteral("QPushButton { background: white; border: 2px solid #B9BBC9;"
                            " border-radius: 8px; }"));
    tickBtn->setIcon(
        on ? Images::icon(QStringLiteral("checkmark"), QSize(20, 20), QColor(Qt::white)) : QIcon());
}

void GetStartedVC::TickBtnAct() {
    // The button is checkable: a tap has already flipped its state.
    updateTick();
}

void GetStartedVC::GetStartedBtnTapped() {
    // Without the tick nothing is stored and the screen stays, so the user can accept and press
    // again.
    if (!tickBtn->isChecked()) {
        auto* alert =
            new AlertController(QStringLiteral("Privacy Policy"),
                                QStringLiteral("Please accept the privacy policy to continue"));
        alert->addAction(QStringLiteral("OK"));
        navigator()->presentAlert(alert);
        return;
    }
    Preferences* prefs = services()->preferences;
    prefs->setBool(PreferenceKeys::hasLaunchedBefore, true);
    // Acceptance is stored and flushed before the next screen is created, so it does not depend on
    // that screen being found.
    prefs->flush();
    if (Screen* tabs = storyboard()->instantiate(QStringLiteral("TabBarVC")))
        navigator()->push(tabs, true);
}
