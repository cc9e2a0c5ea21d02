#pragma once

#include "platform/RemoteRead.h"

#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// One configuration value. The service sends a JSON object of key -> value;
// each value is kept as text (numbers and Booleans in their JSON spelling,
// objects and arrays as compact JSON) and read in four ways.
class RemoteConfigValue {
public:
    RemoteConfigValue() = default;
    explicit RemoteConfigValue(QString text, bool present = true)
        : text_(std::move(text)), present_(present) {}

    bool isPresent() const { return present_; }
    // The number the text spells, 0 when it spells none.
    double numberValue() const;
    // "true", "yes", "on", "t", "y" or a number other than 0 (any case) read as true.
    bool boolValue() const;
    QString stringValue() const { return text_; }
    // The JSON the text holds, none when it is not JSON.
    std::optional<QJsonValue> jsonValue() const;

private:
    QString text_;
    bool present_ = false;
};

// Fetches the configuration over HTTP(S) from a configured address and keeps
// the fetched and the active values apart until `activate`.
class RemoteConfigClient : public QObject {
    Q_OBJECT
public:
    enum class FetchStatus { NoFetchYet, Success, Failure };
    using Completion = std::function<void(FetchStatus, std::optional<QString> error)>;

    // An empty address makes every fetch fail with a clear error.
    explicit RemoteConfigClient(QUrl address, QObject* parent = nullptr);
    ~RemoteConfigClient() override;

    // The process-wide client, addressed from the "RemoteConfigURL" setting.
    static RemoteConfigClient& shared();
    static void setShared(RemoteConfigClient* client);

    QUrl address() const { return address_; }
    // Values fetched less than `expirationSeconds` ago are reused; 0 always fetches.
    // The completion runs once, on the main thread.
    void fetch(int expirationSeconds, Completion completion);
    // Makes the last fetched values the active ones.
    void activate(std::function<void(bool changed)> completion = {});
    RemoteConfigValue configValue(const QString& key) const;
    FetchStatus lastFetchStatus() const { return status_; }
    // A configuration is a few kilobytes: its read is bounded accordingly.
    void setLimits(const RemoteRead::Limits& limits) { limits_ = limits; }
    const RemoteRead::Limits& limits() const { return limits_; }

    static QString statusName(FetchStatus status);

    // The values of a fetched answer (key -> value as text, nulls left out); none when
    // the answer is not a JSON object.
    static std::optional<QMap<QString, QString>> valuesFrom(const QByteArray& body);

private:
    // Keeps a fetched body's values when it is a JSON object.
    void take(const QByteArray& body, const Completion& completion);

    QUrl address_;
    QNetworkAccessManager* network_ = nullptr;
    QMap<QString, QString> fetched_;
    QMap<QString, QString> active_;
    qint64 fetchedAtMs_ = -1;
    FetchStatus status_ = FetchStatus::NoFetchYet;
    RemoteRead::Limits limits_;
};
