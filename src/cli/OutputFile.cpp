/*
 * Checks an output path and writes bytes to it through a temporary file, so an existing file keeps
 * its old content until the new one is complete. Both functions answer an empty text for success.
 */
#include "cli/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace OutputFile {

QString problemWith(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("the output file name is empty");
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a file").arg(path);
    const QDir folder = info.absoluteDir();
    if (!folder.exists())
        return QStringLiteral("the folder %1 does not exist; create it first")
            .arg(QDir::toNativeSeparators(folder.path()));
    return {};
}

QString write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting(), so that the message tells why the write itself failed.
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("cannot write %1: %2").arg(path, reason);
    }
    // Only now does the new content take the place of the file at path.
    if (!file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace OutputFile
