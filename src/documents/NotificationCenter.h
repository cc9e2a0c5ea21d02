#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The process-wide notification centre: a post reaches every observer of that
// name. Posts and handlers run on the main thread.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& defaultCenter();

    // Runs `handler` for every post of `name` until `observer` is destroyed.
    void addObserver(QObject* observer, const QString& name, std::function<void()> handler);
    void post(const QString& name);

Q_SIGNALS:
    void posted(const QString& name);
};

// Posted once a capture flow has saved its PDF and its progress alert is gone.
inline const QString pdfSavedNotification = QStringLiteral("pdfSaved");
