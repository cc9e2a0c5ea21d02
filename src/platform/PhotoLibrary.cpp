/*
 * Saves pictures as files in a folder, each under a new name. Both kinds of save first settle the
 * bytes and the extension, then go through store, which claims a name and writes the content over
 * the claim. The asynchronous methods run the same work on the global queue and hand the outcome
 * to the main queue.
 */
#include "PhotoLibrary.h"

#include "AtomicFile.h"
#include "Dispatch.h"
#include "Locations.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <optional>

namespace {

// Formats the library keeps as they are; anything else is not a photo.
QString extensionFor(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is read from the content, since the bytes come without a file name.
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format == "gif" || format == "png" || format == "webp")
        return QString::fromLatin1(format);
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("jpg");
    return {};
}

// Claims a name nobody else has by creating the file exclusively (a second save in the
// same second, or another process, cannot take it); the content follows atomically.
std::optional<QString> claimNewName(const QString& folder, const QString& extension,
                                    QString* error) {
    // The first save in a second gets the bare stem, the next ones _2, _3 and so on.
    const QString stem = QStringLiteral("IMG_") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? stem : stem + QStringLiteral("_%1").arg(n);
        const QString path = QDir(folder).filePath(name + QLatin1Char('.') + extension);
        QFile slot(path);
        if (slot.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            slot.close();
            return path;
        }
        // If the name is taken, the loop tries the next one. If nothing is there, the folder
        // itself refuses the file and further names would fail too. The link test is needed
        // because exists() is false for a link whose target is missing.
        if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path)) {
            const QString problem = AtomicFile::problemWith(path);
            *error = QStringLiteral("cannot write %1: %2")
                         .arg(QDir::toNativeSeparators(path),
                              problem.isEmpty() ? slot.errorString() : problem);
            return std::nullopt;
        }
    }
    *error = QStringLiteral("the folder %1 has no free picture names left")
                 .arg(QDir::toNativeSeparators(folder));
    return std::nullopt;
}

PhotoLibrary::Outcome store(const QString& folder, const QByteArray& bytes,
                            const QString& extension) {
    PhotoLibrary::Outcome outcome;
    // The result is not checked here: if the folder cannot be made, claiming a name in it fails
    // and gives the error.
    QDir().mkpath(folder);
    const std::optional<QString> path = claimNewName(folder, extension, &outcome.error);
    if (!path)
        return outcome;
    // An empty string means success.
    outcome.error = AtomicFile::write(*path, bytes);
    if (!outcome.error.isEmpty()) {
        QFile::remove(*path); // the empty claim, never someone else's file
        return outcome;
    }
    outcome.saved = true;
    outcome.path = *path;
    return outcome;
}

void finishOnMain(PhotoLibrary::Completion completion, PhotoLibrary::Outcome outcome) {
    Dispatch::onMain([completion = std::move(completion), outcome = std::move(outcome)] {
        if (completion)
            completion(outcome);
    });
}

} // namespace

FolderPhotoLibrary::FolderPhotoLibrary(QString folder)
    : folder_(folder.isEmpty() ? Locations::photoLibraryFolder() : std::move(folder)) {}

// Encodes in memory before any name is claimed, so a null or unencodable picture leaves no file
// behind.
PhotoLibrary::Outcome FolderPhotoLibrary::saveImageNow(const QImage& image) const {
    if (image.isNull())
        return {false, QStringLiteral("there is no picture to save"), {}};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {
            false, QStringLiteral("the picture could not be encoded: ") + writer.errorString(), {}};
    return store(folder_, png, QStringLiteral("png"));
}

PhotoLibrary::Outcome FolderPhotoLibrary::addPhotoAssetNow(const QByteArray& bytes) const {
    const QString extension = extensionFor(bytes);
    if (extension.isEmpty())
        return {false, QStringLiteral("the data is not a picture the photo library can keep"), {}};
    return store(folder_, bytes, extension);
}

void FolderPhotoLibrary::saveImage(const QImage& image, Completion completion) {
    // Captures the folder instead of this, so the library object may be destroyed before the job
    // runs. The lambda is mutable so that the completion can be moved out of it.
    Dispatch::onGlobal([folder = folder_, image, completion = std::move(completion)]() mutable {
        finishOnMain(std::move(completion), FolderPhotoLibrary(folder).saveImageNow(image));
    });
}

void FolderPhotoLibrary::addPhotoAsset(const QByteArray& bytes, Completion completion) {
    // As in saveImage, the job works through a temporary library of its own.
    Dispatch::onGlobal([folder = folder_, bytes, completion = std::move(completion)]() mutable {
        finishOnMain(std::move(completion), FolderPhotoLibrary(folder).addPhotoAssetNow(bytes));
    });
}
