/*
 * Passes text to and from Qt's clipboard, looked up afresh on each call.
 */
#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SystemPasteboard::setString(const QString& text) {
    // The cast gives null with no application object or a non-GUI one; the text is then dropped.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
}

QString SystemPasteboard::string() const {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return app->clipboard()->text();
    return {};
}

SystemPasteboard& SystemPasteboard::shared() {
    // Built on the first call, once even if threads race.
    static SystemPasteboard pasteboard;
    return pasteboard;
}
