/*
 * Keeps the gallery's previews on disk, one PNG or GIF for a template number, in a folder chosen
 * by the template pack's fingerprint and the display's scale. Reads, writes and discards first ask
 * folder() for that place, so after a change of pack or scale the old entries are simply not
 * found. Entries are checked when read; a damaged one is deleted and reported as absent, which
 * makes the caller draw it again.
 */
#include "qrcreate/PreviewDiskCache.h"

#include "platform/DisplayScale.h"
#include "platform/Locations.h"
#include "platform/ResourceBundle.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <mutex>

namespace PreviewDiskCache {

namespace {

// Bump when the gallery draws its previews differently, so old pictures are not shown.
constexpr int kDrawingVersion = 1;

QString root() {
    return QDir(Locations::cachesFolder()).filePath(QStringLiteral("gallery-previews"));
}

// Guards the remembered fingerprint and the pruning. The mutex is not recursive: folder() must
// call packFingerprint, which locks it too, before taking the lock itself, or it would deadlock.
std::mutex& lock() {
    static std::mutex m;
    return m;
}

QString file(const QString& folder, qint64 number, const char* extension) {
    return QDir(folder).filePath(QString::number(number) + QLatin1Char('.') +
                                 QLatin1String(extension));
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a reader meets either
// the previous entry or the complete new one. A short write is cancelled and leaves the previous
// entry alone.
bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

std::optional<QString> packFingerprint(const QString& bundleRoot) {
    if (bundleRoot.isEmpty())
        return std::nullopt;
    const QString list = QDir(bundleRoot).filePath(QStringLiteral("tab.json"));
    const QFileInfo info(list);
    if (!info.isFile())
        return std::nullopt;
    const QString stamp = QDir(bundleRoot).absolutePath() + QLatin1Char('\n') +
                          QString::number(info.size()) + QLatin1Char('\n') +
                          QString::number(info.lastModified().toMSecsSinceEpoch());
    // Hashing the list costs a read; the stamp says when it must be read again.
    static QString lastStamp;
    static QString lastFingerprint;
    std::lock_guard guard(lock());
    if (stamp == lastStamp)
        return lastFingerprint;
    QFile in(list);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The stamp is hashed along with the contents, so moving the bundle or rewriting the list
    // changes the fingerprint even if the list reads the same.
    hash.addData(stamp.toUtf8());
    hash.addData(QByteArray::number(kDrawingVersion));
    if (!hash.addData(&in))
        return std::nullopt;
    // Both values are stored only once hashing has succeeded; after a failed read the next call
    // tries again.
    lastStamp = stamp;
    lastFingerprint = QString::fromLatin1(hash.result().toHex().left(24));
    return lastFingerprint;
}

std::optional<QString> folder() {
    const std::optional<QString> fingerprint = packFingerprint(ResourceBundle::main().root());
    if (!fingerprint)
        return std::nullopt;
    const QString packFolder = QDir(root()).filePath(*fingerprint);
    // Pictures drawn for different scales stay apart: scale 2 gives "@2x" and 1.5 gives "@1.5x".
    const QString scaled = QDir(packFolder)
                               .filePath(QStringLiteral("@") +
                                         QString::number(DisplayScale::scale()) + QLatin1Char('x'));
    static QString prunedFor;
    std::lock_guard guard(lock());
    // Listing the root is needed only on the first call and after the pack has changed, not on
    // each read.
    if (prunedFor != packFolder) {
        // A changed pack leaves its old previews behind: they are never read again.
        const QDir all(root());
        for (const QString& name : all.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (name != *fingerprint)
                QDir(all.filePath(name)).removeRecursively();
        prunedFor = packFolder;
    }
    if (!QDir().mkpath(scaled))
        return std::nullopt;
    return scaled;
}

std::optional<Still> readStill(qint64 number) {
    const std::optional<QString> at = folder();
    if (!at)
        return std::nullopt;
    const QString path = file(*at, number, "png");
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QImageReader reader(path, "png");
    QImage image;
    const double scale = QString(reader.text(QStringLiteral("scale"))).toDouble();
    const QString framed = reader.text(QStringLiteral("framed"));
    // A missing "scale" text converts to 0, so a PNG without the texts that writeStill adds is
    // rejected here just like an unreadable one.
    if (!reader.read(&image) || image.isNull() || scale <= 0 || framed.isEmpty()) {
        QFile::remove(path);
        return std::nullopt;
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The PNG's pixels come back with a ratio of 1; without this a 600-pixel picture drawn at
    // scale 2 would show 600 units wide instead of 300.
    image.setDevicePixelRatio(scale);
    return Still{std::move(image), framed == QLatin1String("1")};
}

void writeStill(qint64 number, const QImage& image, bool framed) {
    if (image.isNull())
        return;
    const std::optional<QString> at = folder();
    if (!at)
        return;
    QImage tagged = image;
    tagged.setText(QStringLiteral("scale"), QString::number(image.devicePixelRatio()));
    tagged.setText(QStringLiteral("framed"), framed ? QStringLiteral("1") : QStringLiteral("0"));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !tagged.save(&buffer, "PNG"))
            return;
    }
    // The result is ignored because a failed write costs only another drawing later.
    writeAtomically(file(*at, number, "png"), bytes);
}

// GIF has no checksum of its own: a damaged file can still decode, into the wrong
// picture. Entries end with a SHA-256 of the GIF before them.
std::optional<QByteArray> readGif(qint64 number) {
    const std::optional<QString> at = folder();
    if (!at)
        return std::nullopt;
    const QString path = file(*at, number, "gif");
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = in.readAll();
    in.close();
    const qsizetype digest = QCryptographicHash::hashLength(QCryptographicHash::Sha256);
    // The file must be longer than the 32-byte digest, so a digest with no GIF before it is
    // refused. A file of 1000 bytes is checked as 968 bytes of GIF and 32 of digest.
    if (bytes.size() <= digest ||
        QCryptographicHash::hash(QByteArrayView(bytes).first(bytes.size() - digest),
                                 QCryptographicHash::Sha256) != bytes.right(digest)) {
        QFile::remove(path);
        return std::nullopt;
    }
    bytes.chop(digest);
    return bytes;
}

void writeGif(qint64 number, const QByteArray& gif) {
    if (gif.isEmpty())
        return;
    if (const std::optional<QString> at = folder())
        writeAtomically(file(*at, number, "gif"),
                        gif + QCryptographicHash::hash(gif, QCryptographicHash::Sha256));
}

// For bytes that readGif accepted but that do not play; it removes entries with a wrong checksum
// itself.
void discardGif(qint64 number) {
    if (const std::optional<QString> at = folder())
        QFile::remove(file(*at, number, "gif"));
}

// Takes the folders of all packs and scales. Later writes still work, because folder() creates its
// path again on each call.
void clear() {
    QDir(root()).removeRecursively();
}

} // namespace PreviewDiskCache
