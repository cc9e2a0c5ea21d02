/*
 * Downloads a JSON object of settings and hands out its values as text that can be read as a
 * number, a Boolean or JSON. A fetch checks the address, reuses recent values where the caller
 * allows it, and otherwise passes the downloaded body to take, which fills the fetched map.
 * Readers see the active map, so new values reach configValue after a call to activate. A failed
 * fetch leaves both maps and the fetch time as they were.
 */
#include "RemoteConfigClient.h"

#include "platform/AppInfo.h"
#include "platform/Dispatch.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <cmath>

namespace {
RemoteConfigClient*& sharedClient() {
    static RemoteConfigClient* client = nullptr;
    return client;
}

// Keeps any JSON value as the text the readings work from.
QString textOf(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Whole numbers that a double holds exactly keep their integer spelling.
        // The range comes first: a larger double may not fit a qint64 at all.
        const double d = v.toDouble();
        // 9e15 lies just under 2^53, up to which a double holds every whole number. So 3.0 becomes
        // "3", while 0.1 is written with 17 significant digits, enough to read the same double
        // back.
        if (std::abs(d) < 9e15 && d == std::trunc(d))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}
} // namespace

double RemoteConfigValue::numberValue() const {
    bool ok = false;
    const double d = text_.trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

bool RemoteConfigValue::boolValue() const {
    static const QRegularExpression truthy(QStringLiteral("^(true|t|yes|y|on)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString t = text_.trimmed();
    if (truthy.match(t).hasMatch())
        return true;
    // Other text counts as true when it spells a non-zero number: "0.5" gives true, "0" and "off"
    // give false.
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0.0;
}

std::optional<QJsonValue> RemoteConfigValue::jsonValue() const {
    if (!present_)
        return std::nullopt;
    // Wrapped in an array so that scalars parse too.
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + text_.toUtf8() + QByteArray("]"), &error);
    // The size check rejects text that parses only because of the added brackets: empty text gives
    // 0 elements and "1,2" gives 2. String values were kept without their quotes, so the string
    // hello yields none, while the string 12 reads as a number.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

RemoteConfigClient::RemoteConfigClient(QUrl address, QObject* parent)
    : QObject(parent), address_(std::move(address)), network_(new QNetworkAccessManager(this)) {}

RemoteConfigClient::~RemoteConfigClient() {
    // Avoids a dangling shared pointer; the next call of shared makes a new client.
    if (sharedClient() == this)
        sharedClient() = nullptr;
}

RemoteConfigClient& RemoteConfigClient::shared() {
    if (!sharedClient())
        sharedClient() = new RemoteConfigClient(QUrl(AppInfo::value(AppInfo::RemoteConfigURL)));
    return *sharedClient();
}

// Takes no ownership and does not delete the client it replaces.
void RemoteConfigClient::setShared(RemoteConfigClient* client) { sharedClient() = client; }

QString RemoteConfigClient::statusName(FetchStatus status) {
    switch (status) {
    case FetchStatus::NoFetchYet:
        return QStringLiteral("noFetchYet");
    case FetchStatus::Success:
        return QStringLiteral("success");
    case FetchStatus::Failure:
        return QStringLiteral("failure");
    }
    return {};
}

// The completion must hold a function, since it is called without a check. Failures found before
// the request is sent are reported through Dispatch::onMain, as is the reuse of recent values.
void RemoteConfigClient::fetch(int expirationSeconds, Completion completion) {
    auto fail = [this, completion](const QString& error) {
        status_ = FetchStatus::Failure;
        Dispatch::onMain([completion, error] { completion(FetchStatus::Failure, error); });
    };
    if (address_.isEmpty() || !address_.isValid()) {
        fail(QStringLiteral("No remote configuration address is configured"));
        return;
    }
    const QString scheme = address_.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        fail(QStringLiteral("The remote configuration address must be http or https"));
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A fetch time of -1 means that nothing was fetched yet. With 60 seconds, values 59,999 ms old
    // are reused and values 60,000 ms old are not. The product is made in 64 bits because an int
    // would overflow from about 2.1 million seconds.
    if (expirationSeconds > 0 && fetchedAtMs_ >= 0 &&
        now - fetchedAtMs_ < qint64(expirationSeconds) * 1000) {
        status_ = FetchStatus::Success;
        Dispatch::onMain([completion] { completion(FetchStatus::Success, std::nullopt); });
        return;
    }

    QNetworkRequest request(address_);
    // Bypasses a cache in the network manager, so that the age check above decides about reuse.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    RemoteRead::get(*network_, request, limits_, this,
                    [this, completion](RemoteRead::Answer answer) {
                        if (!answer.body) {
                            status_ = FetchStatus::Failure;
                            completion(FetchStatus::Failure, answer.error);
                            return;
                        }
                        take(*answer.body, completion);
                    });
}

std::optional<QMap<QString, QString>> RemoteConfigClient::valuesFrom(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QMap<QString, QString> values;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.value().isNull() && !it.value().isUndefined())
            values.insert(it.key(), textOf(it.value()));
    return values;
}

void RemoteConfigClient::take(const QByteArray& body, const Completion& completion) {
    std::optional<QMap<QString, QString>> values = valuesFrom(body);
    if (!values) {
        status_ = FetchStatus::Failure;
        completion(FetchStatus::Failure,
                   QStringLiteral("The remote configuration is not a JSON object"));
        return;
    }
    fetched_ = *values;
    // Counted from the arrival of a usable answer, so a body that is not a JSON object starts no
    // new reuse period.
    fetchedAtMs_ = QDateTime::currentMSecsSinceEpoch();
    status_ = FetchStatus::Success;
    completion(FetchStatus::Success, std::nullopt);
}

void RemoteConfigClient::activate(std::function<void(bool)> completion) {
    // Compared before the copy, which makes the maps equal: a second call with no fetch in between
    // reports false, as does a call before the first successful fetch.
    const bool changed = active_ != fetched_;
    active_ = fetched_;
    if (completion)
        Dispatch::onMain([completion, changed] { completion(changed); });
}

RemoteConfigValue RemoteConfigClient::configValue(const QString& key) const {
    auto it = active_.find(key);
    // Keeps a missing key apart from one whose value is empty text.
    if (it == active_.end())
        return RemoteConfigValue(QString(), false);
    return RemoteConfigValue(*it, true);
}
