/*
 * Finds files inside one bundle folder and hands back a full path or the bytes, or nothing when
 * the file is absent. path(), pathForResource() and dataAsset() build a relative path and pass it
 * through existing(), which refuses one that climbs out of the root. main() picks the root: an
 * override wins, else a default worked out once per process. The override is static state shared
 * behind a mutex.
 */
#include "ResourceBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <mutex>

namespace {

std::mutex& rootMutex() {
    static std::mutex mutex;
    return mutex;
}
QString& overriddenRoot() {
    static QString root;
    return root;
}

// The environment value is taken without looking for Info.json, which the two folders beside the
// binary must hold to be chosen.
QString defaultRoot() {
    const QString fromEnv = qEnvironmentVariable("VELUNOR_BUNDLE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (QCoreApplication::instance()) {
        const QDir appDir(QCoreApplication::applicationDirPath());
        for (const QString& candidate :
             {appDir.filePath(QStringLiteral("Resources")),
              appDir.filePath(QStringLiteral("../share/velunor/Resources"))}) {
            if (QFileInfo::exists(candidate + QStringLiteral("/Info.json")))
                return QDir::cleanPath(candidate);
        }
    }
    return QStringLiteral(VELUNOR_BUILD_BUNDLE_DIR);
}

// A relative resource path may not climb out of the bundle.
bool isSafeRelative(const QString& relative) {
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) ||
        relative.contains(QLatin1Char('\\')) || relative.contains(QChar(0)))
        return false;
    const auto parts = relative.split(QLatin1Char('/'));
    // Whole parts are compared, so "a..b/c" passes while "a/../c" is refused.
    for (const QString& part : parts)
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

} // namespace

ResourceBundle::ResourceBundle(QString root) : root_(std::move(root)) {}

ResourceBundle ResourceBundle::main() {
    {
        std::lock_guard lock(rootMutex());
        if (!overriddenRoot().isEmpty())
            return ResourceBundle(overriddenRoot());
    }
    // Kept from the first call that needs it: later changes of the environment have no effect, and
    // the folders beside the binary are tried only if the application object existed by then.
    static const QString root = defaultRoot();
    return ResourceBundle(root);
}

// An empty `root` drops the override, and main() returns to the default.
void ResourceBundle::setMainRoot(const QString& root) {
    std::lock_guard lock(rootMutex());
    overriddenRoot() = root;
}

std::optional<QString> ResourceBundle::existing(const QString& relative) const {
    if (!isSafeRelative(relative))
        return std::nullopt;
    const QString full = root_ + QLatin1Char('/') + relative;
    QFileInfo info(full);
    if (!info.isFile())
        return std::nullopt;
    return full;
}

std::optional<QString> ResourceBundle::path(const QString& name, const QString& type,
                                            const QString& folder) const {
    if (name.isEmpty())
        return std::nullopt;
    QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    if (!folder.isEmpty()) {
        QString dir = folder;
        // Trailing slashes are cut, so "x//" and "a.gif" give "x/a.gif"; a folder of "/" alone
        // leads to "/a.gif", which existing() refuses.
        while (dir.endsWith(QLatin1Char('/')))
            dir.chop(1);
        file = dir + QLatin1Char('/') + file;
    }
    return existing(file);
}

std::optional<QString> ResourceBundle::pathForResource(const QString& nameWithExtension) const {
    return existing(nameWithExtension);
}

std::optional<QByteArray> ResourceBundle::dataAsset(const QString& name) const {
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    const auto file = existing(QStringLiteral("Assets/") + name + QStringLiteral(".dataset/data"));
    if (!file)
        return std::nullopt;
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

QJsonObject ResourceBundle::info() const {
    QFile f(root_ + QStringLiteral("/Info.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Malformed JSON gives an empty object, just like a file that cannot be opened.
    return QJsonDocument::fromJson(f.readAll()).object();
}
