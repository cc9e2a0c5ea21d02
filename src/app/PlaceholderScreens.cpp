#include "PlaceholderScreens.h"

#include "Theme.h"
#include "platform/Images.h"
#include "platform/Navigator.h"
#include "platform/Storyboard.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString& title, const QString& message, bool closable) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 47 + 8, 20, 140);
    column->setSpacing(10);
    if (closable) {
        auto* close = new QPushButton(this);
        close->setObjectName(QStringLiteral("BackBtn"));
        close->setIcon(Images::icon(QStringLiteral("chevron.left"), QSize(22, 22), Theme::ink));
        close->setIconSize(QSize(22, 22));
        close->setFixedSize(44, 44);
        close->setCursor(Qt::PointingHandCursor);
        close->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; border: none; border-radius: 22px; }"));
        connect(close, &QPushButton::clicked, this, [this] {
            if (navigator())
                navigator()->pop(true);
        });
        column->addWidget(close, 0, Qt::AlignLeft);
    }
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("lblTitle"));
    heading->setFont(Theme::font(30, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: #14151F;"));
    auto* body = new QLabel(message, this);
    body->setFont(Theme::font(16));
    body->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    body->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(body);
    column->addStretch(1);
}

void PlaceholderScreen::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

void registerPlaceholderScreens() {
    struct Entry {
        QString id, title, message;
        bool closable;
    };
    const Entry entries[] = {
        {QStringLiteral("HomeVC"), QStringLiteral("Home"),
         QStringLiteral("Your QR and document tools will appear here."), false},
        {QStringLiteral("photoReSize"), QStringLiteral("ID Photo"),
         QStringLiteral("Fit photos to passport and ID card sizes."), false},
        {QStringLiteral("QRScanner"), QStringLiteral("Scan QR"),
         QStringLiteral("Point the camera at a QR code."), true},
    };
    for (const Entry& e : entries)
        if (!Storyboard::hasScreen(e.id))
            Storyboard::registerScreen(
                e.id, [e] { return new PlaceholderScreen(e.title, e.message, e.closable); });
}
