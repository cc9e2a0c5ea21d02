/*
 * Decides which links may be opened and passes the permitted ones on. Every link given to open
 * goes through canOpen, which applies the fixed rules of isAllowed before it looks for something
 * to handle the scheme. The two settings links are served by a settings program and by a
 * registered callback, the rest by QDesktopServices. Files given to openFile do not pass through
 * those rules.
 */
#include "LinkOpener.h"

#include "Dispatch.h"

#include <QDesktopServices>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrlQuery>

namespace {

// The handler registered for `scheme` in the desktop's MIME database, asked once.
bool hasSchemeHandler(const QString& scheme) {
    // Answers last as long as the process, a negative one included, so a handler registered later
    // is not noticed until a restart. The table has no lock, so calls must not overlap between
    // threads.
    static QHash<QString, bool> known;
    if (auto it = known.constFind(scheme); it != known.cend())
        return *it;
    bool found = false;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!tool.isEmpty()) {
        QProcess query;
        query.start(tool, {QStringLiteral("query"), QStringLiteral("default"),
                           QStringLiteral("x-scheme-handler/") + scheme});
        // Blocks the caller for up to two seconds; a query that takes longer counts as no handler.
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

namespace {

// A mail link's field that names a file on this machine: an attachment, or a value that
// is a path (some mail programs attach what "body" or any other field points to).
bool namesAFile(const QString& key, const QString& value) {
    static const QStringList fileKeys = {QStringLiteral("attach"), QStringLiteral("attachment"),
                                         QStringLiteral("attachments"), QStringLiteral("file"),
                                         QStringLiteral("files")};
    if (fileKeys.contains(key.trimmed().toLower()))
        return true;
    // A slash counts only at the start, so "/etc/hosts" is caught while "and/or" passes; "../" is
    // caught anywhere. The drive pattern takes either slash, as in "C:\x" or "C:/x".
    const QString v = value.trimmed();
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return v.startsWith(QLatin1Char('/')) || v.startsWith(QLatin1Char('~')) ||
           v.startsWith(QLatin1Char('\\')) ||
           v.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ||
           v.contains(QLatin1String("../")) || drive.match(v).hasMatch();
}

} // namespace

bool LinkOpener::isAllowed(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A web link needs a host: "https:page" parses as a URL but is refused.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("tel") || scheme == QLatin1String("sms") ||
        scheme == QLatin1String("smsto") || scheme == QLatin1String("geo"))
        return true;
    if (scheme == QLatin1String("mailto")) {
        const QUrlQuery query(url);
        // Values are compared fully decoded, otherwise "%2Fetc%2Fhosts" would not be seen to start
        // with a slash.
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
            if (namesAFile(key, value))
                return false;
        return true;
    }
    // The app's own settings links: exactly the page of this app, and the network
    // settings link the Wi-Fi action builds.
    if (scheme == QLatin1String("app-settings"))
        return url.toString() == QLatin1String("app-settings:");
    if (scheme == QLatin1String("prefs"))
        return url.path().startsWith(QLatin1String("root=WIFI"));
    return false;
}

QString DesktopLinkOpener::networkSettingsProgram() {
    // The order is the preference: the first program found wins. The result is a full path, which
    // is why open recognises gnome-control-center by its ending.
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
    if (!isAllowed(url))
        return false;
    if (scheme == QLatin1String("prefs"))
        return !networkSettingsProgram().isEmpty();
    // Calling an empty std::function throws, so open relies on this test before it runs the
    // handler.
    if (scheme == QLatin1String("app-settings"))
        return bool(applicationSettings_);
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
            opened = applicationSettings_();
        } else {
            opened = QDesktopServices::openUrl(url);
        }
    }
    // The completion is also posted for a refused link, with false, so a caller can rely on
    // getting an answer.
    if (completion)
        Dispatch::onMain([completion = std::move(completion), opened] { completion(opened); });
}

void DesktopLinkOpener::openFile(const QString& path) {
    // Building the URL with fromLocalFile keeps characters such as "#" and "?" as part of the file
    // name.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

DesktopLinkOpener& DesktopLinkOpener::shared() {
    static DesktopLinkOpener opener;
    return opener;
}
