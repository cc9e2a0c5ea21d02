/*
 * Resolves the folders the program reads and writes, as paths only: nothing is created until a
 * caller passes one to ensure(). Each lookup hands under() a subfolder name and a ready-made
 * platform default, and under() picks between them by the environment.
 */
#include "Locations.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString home() {
    return qEnvironmentVariable("VELUNOR_HOME");
}

QString under(const QString& sub, const QString& fallback) {
    // The variable is read on each call, so a change takes effect at the next lookup. Unset and
    // empty count the same: with "/tmp/t" the config folder is "/tmp/t/config", otherwise the
    // fallback is used.
    const QString root = home();
    if (!root.isEmpty())
        return QDir(root).filePath(sub);
    return fallback;
}
} // namespace

namespace Locations {

QString configFolder() {
    return under(QStringLiteral("config"),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                     .filePath(QStringLiteral("velunor")));
}

QString documentsFolder() {
    return under(QStringLiteral("Documents"),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .filePath(QStringLiteral("Velunor")));
}

QString photoLibraryFolder() {
    return under(QStringLiteral("Pictures"),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                     .filePath(QStringLiteral("Velunor")));
}

QString temporaryFolder() {
    // The system's temporary folder may be shared, so the user name keeps accounts apart.
    const QString user = qEnvironmentVariable("USER", QStringLiteral("user"));
    return under(QStringLiteral("tmp"),
                 QDir(QDir::tempPath()).filePath(QStringLiteral("velunor-") + user));
}

QString contactsFolder() {
    return under(QStringLiteral("Contacts"),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                     .filePath(QStringLiteral("velunor/Contacts")));
}

QString cachesFolder() {
    return under(QStringLiteral("caches"),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                     .filePath(QStringLiteral("velunor")));
}

QString ensure(const QString& folder) {
    QDir().mkpath(folder);
    return folder;
}

} // namespace Locations
