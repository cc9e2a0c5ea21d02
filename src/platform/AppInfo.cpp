#include "AppInfo.h"

#include "Locations.h"
#include "ResourceBundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace AppInfo {

QString value(const char* key) {
    const QString name = QString::fromLatin1(key);
    QFile user(Locations::configFolder() + QStringLiteral("/settings.json"));
    if (user.open(QIODevice::ReadOnly)) {
        const QJsonObject overrides = QJsonDocument::fromJson(user.readAll()).object();
        if (overrides.contains(name))
            return overrides.value(name).toString();
    }
    return ResourceBundle::main().info().value(name).toString();
}

} // namespace AppInfo
