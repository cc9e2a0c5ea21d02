/*
 * Shows the offline message with a drawn badge and a retry button. A retry tests the connection
 * again: success pushes a new splash screen, which repeats the start-up sequence, and failure
 * presents an alert and stays here. The text sits in a layout, while resizeEvent() places that
 * block and the button by hand.
 */
#include "internetVC.h"

#include "ui/Theme.h"
#include "components/ConnectivityMonitor.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/Images.h"
#include "platform/Navigator.h"
#include "platform/Storyboard.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Draws two translucent discs with the icon in the middle. At the 160 size used here the discs are
// 156 and 116 wide and the icon starts at 48. The inner disc is painted over the outer one, so the
// tints add up towards the centre.
class OfflineBadge : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x5B, 0x5F, 0xEF, 28));
        p.drawEllipse(rect().adjusted(2, 2, -2, -2));
        p.setBrush(QColor(0x5B, 0x5F, 0xEF, 40));
        p.drawEllipse(rect().adjusted(22, 22, -22, -22));
        const QSize glyph(64, 64);
        if (auto icon = Images::tinted(QStringLiteral("wifi.slash"), glyph, Theme::brandStart))
            p.drawImage(QRectF(QPointF((width() - 64) / 2.0, (height() - 64) / 2.0), QSizeF(glyph)),
                        *icon);
    }
};
} // namespace

internetVC::internetVC() {
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(32, 0, 32, 0);
    column->setSpacing(14);
    auto* badge = new OfflineBadge(content_);
    badge->setFixedSize(160, 160);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(Theme::titleLabel(QStringLiteral("No Internet Connection"), content_, 24));
    column->addWidget(
        Theme::bodyLabel(QStringLiteral("Velunor needs a connection to start. "
                                        "Check Wi-Fi or mobile data, then try again."),
                         content_));
    // Takes up the spare height, so the badge and text stay together at the top of the block.
    column->addStretch(1);

    TryAgainBtn = new QPushButton(QStringLiteral("Try Again"), this);
    TryAgainBtn->setObjectName(QStringLiteral("TryAgainBtn"));
    TryAgainBtn->setStyleSheet(Theme::primaryButtonStyle());
    TryAgainBtn->setCursor(Qt::PointingHandCursor);
    connect(TryAgainBtn, &QPushButton::clicked, this, [this] { TryAgainBtnTapped(); });
}

// With a height of 800 and a bottom inset of 34, the block covers 176 to 536 and the button starts
// at 686, ending 24 above the inset.
void internetVC::resizeEvent(QResizeEvent* event) {
    const int w = width(), h = height();
    content_->setGeometry(0, int(h * 0.22), w, 360);
    TryAgainBtn->setGeometry(24, h - safeAreaInsets().bottom() - 24 - 56, w - 48, 56);
    Screen::resizeEvent(event);
}

void internetVC::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

void internetVC::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
}

void internetVC::TryAgainBtnTapped() {
    // The connection is tested afresh on each tap, so no earlier result is reused.
    if (connectionAvailable(services()->makeConnectivityMonitor)) {
        if (Screen* splash = storyboard()->instantiate(QStringLiteral("SplashVC")))
            navigator()->push(splash, true);
        return;
    }
    auto* alert =
        new AlertController(QStringLiteral("No internet"),
                            QStringLiteral("Please check your internet connection and try again"));
    alert->addAction(QStringLiteral("OK"));
    navigator()->presentAlert(alert);
}
