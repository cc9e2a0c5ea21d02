#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Opens links with the desktop's registered handlers. Two links stand for
// places of the phone: "prefs:..." (the system's network settings) and
// "app-settings:" (this application's own settings, its configuration folder).
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // Whether a handler is registered for the link's scheme.
    virtual bool canOpen(const QUrl& url) const = 0;
    // `completion` runs on the main thread with whether the link was handed over.
    virtual void open(const QUrl& url, std::function<void(bool)> completion) = 0;
    // Opens one of our own files (a saved contact card) with its desktop application.
    virtual void openFile(const QString& path) = 0;
    // The link of the application's page in the settings.
    static QUrl applicationSettingsUrl() { return QUrl(QStringLiteral("app-settings:")); }

    // Whether a link may be opened at all, whatever handler the desktop has: web pages,
    // mail (without attachments or other files named in it), phone calls, messages,
    // places on a map, and the settings links of the app itself. Everything else (local
    // files, scripts, data, shares, source views, unknown schemes) is refused, and a
    // scanned code of that kind is only text.
    static bool isAllowed(const QUrl& url);
};

class DesktopLinkOpener final : public LinkOpener {
public:
    bool canOpen(const QUrl& url) const override;
    void open(const QUrl& url, std::function<void(bool)> completion) override;
    void openFile(const QString& path) override;
    static DesktopLinkOpener& shared();

    // What "app-settings:" opens: the app's own settings screen, which the window
    // registers (no handler: the link cannot be opened). Never a folder or file link.
    void setApplicationSettingsHandler(std::function<bool()> handler) {
        applicationSettings_ = std::move(handler);
    }
    // The first network settings program found on the PATH, empty when none is.
    static QString networkSettingsProgram();

private:
    std::function<bool()> applicationSettings_;
};
