#include "AppInfo.h"

#include "BoundedFile.h"

#include "Locations.h"
#include "Log.h"
#include "ResourceBundle.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace AppInfo {

namespace {

QString kindOf(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a Boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("text");
    }
}

// The user's settings file when there is a usable one; a file that is there
// but cannot be used is reported, since its addresses silently not counting
// would leave the user guessing.
std::optional<QJsonObject> userSettings() {
    const QString path = Locations::configFolder() + QStringLiteral("/settings.json");
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return std::nullopt;
    const QString refused = QStringLiteral("settings.json is not used:");
    // A device or named pipe in its place would never end or block the start.
    QString problem;
    const std::optional<QByteArray> bytes =
        BoundedFile::read(path, BoundedFile::kMaxSettingsBytes, &problem);
    if (!bytes) {
        Log::line(refused, QStringLiteral("it ") + problem);
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        Log::line(refused, error.errorString() + QStringLiteral(" at offset ") +
                               QString::number(error.offset));
        return std::nullopt;
    }
    if (!doc.isObject()) {
        Log::line(refused, QStringLiteral("it is not a JSON object"));
        return std::nullopt;
    }
    return doc.object();
}

} // namespace

QString value(const char* key) {
    const QString name = QString::fromLatin1(key);
    if (const auto overrides = userSettings(); overrides && overrides->contains(name)) {
        const QJsonValue v = overrides->value(name);
        if (v.isString())
            return v.toString();
        // Anything but text would blank the address; the bundle's value stands.
        Log::line(QStringLiteral("settings.json \"%1\" is not used:").arg(name),
                  QStringLiteral("it is %1, not text").arg(kindOf(v)));
    }
    return ResourceBundle::main().info().value(name).toString();
}

} // namespace AppInfo
