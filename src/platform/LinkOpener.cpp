#include "LinkOpener.h"

#include "Dispatch.h"
#include "Locations.h"

#include <QDesktopServices>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The handler registered for `scheme` in the desktop's MIME database, asked once.
bool hasSchemeHandler(const QString& scheme) {
    static QHash<QString, bool> known;
    if (auto it = known.constFind(scheme); it != known.cend())
        return *it;
    bool found = false;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!tool.isEmpty()) {
        QProcess query;
        query.start(tool, {QStringLiteral("query"), QStringLiteral("default"),
                           QStringLiteral("x-scheme-handler/") + scheme});
        if (query.waitForFinished(2000))
            found = !query.readAllStandardOutput().trimmed().isEmpty();
    }
    // Web links open in whatever browser xdg-open finds even without a registered default.
    if (!found && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        found = !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
    known.insert(scheme, found);
    return found;
}

} // namespace

bool DesktopLinkOpener::isRefusedScheme(const QString& scheme) {
    const QString s = scheme.toLower();
    return s == QLatin1String("file") || s == QLatin1String("javascript") ||
           s == QLatin1String("data") || s == QLatin1String("vbscript");
}

QString DesktopLinkOpener::networkSettingsProgram() {
    for (const char* name :
         {"nm-connection-editor", "gnome-control-center", "systemsettings", "nmtui-connect"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool DesktopLinkOpener::canOpen(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme.isEmpty() || isRefusedScheme(scheme))
        return false;
    if (scheme == QLatin1String("prefs"))
        return !networkSettingsProgram().isEmpty();
    if (scheme == QLatin1String("app-settings"))
        return true;
    return hasSchemeHandler(scheme);
}

void DesktopLinkOpener::open(const QUrl& url, std::function<void(bool)> completion) {
    bool opened = false;
    const QString scheme = url.scheme().toLower();
    if (canOpen(url)) {
        if (scheme == QLatin1String("prefs")) {
            const QString program = networkSettingsProgram();
            QStringList arguments;
            if (program.endsWith(QLatin1String("gnome-control-center")))
                arguments << QStringLiteral("wifi");
            opened = QProcess::startDetached(program, arguments);
        } else if (scheme == QLatin1String("app-settings")) {
            opened = QDesktopServices::openUrl(
                QUrl::fromLocalFile(Locations::ensure(Locations::configFolder())));
        } else {
            opened = QDesktopServices::openUrl(url);
        }
    }
    if (completion)
        Dispatch::onMain([completion = std::move(completion), opened] { completion(opened); });
}

void DesktopLinkOpener::openFile(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

DesktopLinkOpener& DesktopLinkOpener::shared() {
    static DesktopLinkOpener opener;
    return opener;
}
