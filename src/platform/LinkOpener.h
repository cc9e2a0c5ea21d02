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
};

class DesktopLinkOpener final : public LinkOpener {
public:
    bool canOpen(const QUrl& url) const override;
    void open(const QUrl& url, std::function<void(bool)> completion) override;
    void openFile(const QString& path) override;
    static DesktopLinkOpener& shared();

    // Schemes a scanned link may never open, whatever handler exists: they read
    // local files or run code, and a code on a poster is no place to start that from.
    static bool isRefusedScheme(const QString& scheme);
    // The first network settings program found on the PATH, empty when none is.
    static QString networkSettingsProgram();
};
