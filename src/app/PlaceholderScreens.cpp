/*
 * Shows a plain titled page for an identifier without a screen of its own.
 * registerPlaceholderScreens walks a small table and gives the storyboard a factory for each
 * identifier still free; the factory builds the page when that identifier is asked for. Taken
 * identifiers are skipped, so it has to run after the real screens are registered.
 */
#include "PlaceholderScreens.h"
#include "platform/TextLabel.h"

#include "platform/Navigator.h"
#include "platform/Storyboard.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString& title, const QString& message, bool closable) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 47 + 8, 20, 140);
    column->setSpacing(10);
    if (closable) {
        auto* back =
            Theme::iconButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), this);
        back->setObjectName(QStringLiteral("BackBtn"));
        connect(back, &QPushButton::clicked, this, [this] {
            // The navigator is looked up at the press, and a page outside a navigator ignores it.
            if (navigator())
                navigator()->pop(true);
        });
        column->addWidget(back, 0, Qt::AlignLeft);
        column->addSpacing(6);
    }
    auto* heading = newLabel(title, this);
    heading->setObjectName(QStringLiteral("lblTitle"));
    heading->setFont(Theme::font(30, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: #14151F;"));
    auto* body = newLabel(message, this);
    body->setFont(Theme::font(16));
    body->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    body->setWordWrap(true);
    // Says plainly that the tool is not here yet, rather than leave an empty screen.
    auto* soon = newLabel(QStringLiteral("Coming soon"), this);
    soon->setObjectName(QStringLiteral("lblComingSoon"));
    soon->setFont(Theme::font(13, QFont::DemiBold));
    soon->setStyleSheet(QStringLiteral(
        "color: #5B5FEF; background: #E9E9FD; border-radius: 11px; padding: 3px 10px;"));
    column->addWidget(heading);
    column->addWidget(body);
    column->addSpacing(4);
    column->addWidget(soon, 0, Qt::AlignLeft);
    // Takes up the spare height so the texts stay together at the top.
    column->addStretch(1);
}

void PlaceholderScreen::viewWillAppear() {
    // The page draws its own back button, so the navigator's bar would only repeat it.
    setHidesBackButton(true);
    setNavigationBarHidden(true);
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
        {QStringLiteral("CategoryVC"), QStringLiteral("Templates"),
         QStringLiteral("Browse ready-made designs for your QR codes by category."), true},
    };
    // The factory copies its entry, because this table is local and gone by the time a page is
    // built.
    for (const Entry& e : entries)
        if (!Storyboard::hasScreen(e.id))
            Storyboard::registerScreen(
                e.id, [e] { return new PlaceholderScreen(e.title, e.message, e.closable); });
}
