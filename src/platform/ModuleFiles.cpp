/*
 * Builds candidate paths by joining strings, without checking that any of them exists.
 */
#include "platform/ModuleFiles.h"

#include <QCoreApplication>
#include <QDir>

namespace ModuleFiles {

QStringList candidates(const QString& fileName) {
    QStringList places;
    // applicationDirPath() needs a live application object; before one exists, the list holds only
    // the build path.
    if (QCoreApplication::instance()) {
        const QDir programs(QCoreApplication::applicationDirPath());
        places << programs.filePath(fileName)
               << programs.filePath(QStringLiteral("../lib/velunor/") + fileName);
    }
    places << QStringLiteral(VELUNOR_BUILD_MODULE_DIR "/") + fileName;
    return places;
}

} // namespace ModuleFiles
