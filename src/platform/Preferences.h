#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The per-user key-value store: Boolean, integer, real, text and bytes values
// kept in one JSON file. Writes stay in memory until `flush` (which also runs
// shortly after every change and at exit); a flush replaces the file
// atomically, so a failed or interrupted write never damages the last good file.
class Preferences {
public:
    // The store of this process, kept in the configuration folder.
    static Preferences& standard();
    // Forgets the in-memory state of `standard()` so the next use reloads the file
    // (a restart of the store, for tests).
    static void resetStandard();

    explicit Preferences(QString filePath);
    ~Preferences();

    bool contains(const QString& key) const;
    bool boolValue(const QString& key) const; // absent or non-Boolean/number -> false
    std::optional<qint64> integerValue(const QString& key) const; // only integers
    std::optional<double> realValue(const QString& key) const;
    std::optional<QString> textValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setReal(const QString& key, double value);
    void setText(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);

    // Writes pending changes now; answers false when the file could not be written.
    bool flush();
    QString filePath() const { return path_; }

private:
    void set(const QString& key, const QString& type, const QJsonValue& value);
    QJsonValue typed(const QString& key, const QString& type) const;
    void load();
    void scheduleFlush();

    QString path_;
    QJsonObject entries_;
    bool dirty_ = false;
    bool flushScheduled_ = false;
};
