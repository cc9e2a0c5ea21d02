/*
 * Plays the scan tone through one lazily created sound effect and ignores every other number,
 * vibration included.
 */
#include "SystemSounds.h"

#include "ResourceBundle.h"

#include <QCoreApplication>
#include <QHash>
#include <QSoundEffect>
#include <QUrl>

void SystemSoundPlayer::play(int systemSoundId) {
    if (systemSoundId != scanTone)
        return;
    // One effect a sound, loaded once and kept for the process.
    static QSoundEffect* effect = [] {
        // The application object owns the effect and the static pointer is never renewed, so
        // play() must not be called after the application is destroyed.
        auto* e = new QSoundEffect(QCoreApplication::instance());
        if (auto path = ResourceBundle::main().path(
                QStringLiteral("scan_beep"), QStringLiteral("wav"), QStringLiteral("sounds")))
            e->setSource(QUrl::fromLocalFile(*path));
        e->setVolume(0.6f);
        return e;
    }();
    effect->play();
}

SystemSoundPlayer& SystemSoundPlayer::shared() {
    static SystemSoundPlayer player;
    return player;
}
