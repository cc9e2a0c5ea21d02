/*
 * Looks up stills and GIFs by number, first in the bundle's folder and then in the caches folder,
 * and writes new ones to the latter. Both lookups rest on a stamp of size and change time: while
 * it stays the same, the remembered fingerprint, digest or verdict is given back without reading
 * the pack again. Each entry carries its own proof of being usable, text keys in a PNG and a
 * trailing hash in a GIF, which the reader checks before handing it out. The remembered values are
 * static and shared between threads under one mutex.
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
#include <QSet>
#include <mutex>

namespace PreviewDiskCache {

namespace {

// Bump when the gallery draws its previews differently, so old pictures are not shown.
constexpr int kDrawingVersion = 2; // 2: previews fit a cell

QString root() {
    return QDir(Locations::cachesFolder()).filePath(QStringLiteral("gallery-previews"));
}

// Guards the static values remembered below and the set of bad shipped paths. It is not recursive,
// so code holding it must not call another function here that takes it: the thread would wait for
// itself.
std::mutex& lock() {
    static std::mutex m;
    return m;
}

// Number 42 with "png" gives "<folder>/42.png"; the still and the GIF of one number differ only in
// the extension.
QString file(const QString& folder, qint64 number, const char* extension) {
    return QDir(folder).filePath(QString::number(number) + QLatin1Char('.') +
                                 QLatin1String(extension));
}

// 2 gives "@2x" and 1.5 gives "@1.5x". The shipped and the cached folders both use this form, so
// changing it orphans the previews already there.
QString scaleFolderName(double scale) {
    return QStringLiteral("@") + QString::number(scale) + QLatin1Char('x');
}

QString fileStamp(const QFileInfo& info) {
    return QString::number(info.size()) + QLatin1Char(':') +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Shipped entries that did not read: the bundle is never written, so they are passed over
// for the rest of the run instead of being decoded again.
QSet<QString>& badShipped() {
    // Handed out by reference, so a caller must hold lock() for as long as it touches the set.
    static QSet<QString> paths;
    return paths;
}

bool isBadShipped(const QString& path) {
    std::lock_guard guard(lock());
    return badShipped().contains(path);
}

void markBadShipped(const QString& path) {
    std::lock_guard guard(lock());
    badShipped().insert(path);
}

std::optional<Still> decodeStill(const QString& path) {
    QImageReader reader(path, "png");
    QImage image;
    // A missing or unreadable "scale" text converts to 0, which the check below refuses, so a PNG
    // not written by writeStillTo does not pass for a still.
    const double scale = QString(reader.text(QStringLiteral("scale"))).toDouble();
    const QString framed = reader.text(QStringLiteral("framed"));
    if (!reader.read(&image) || image.isNull() || scale <= 0 || framed.isEmpty())
        return std::nullopt;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The scale travels as text and is put back here: a picture 400 pixels wide with scale 2 is
    // laid out 200 units wide.
    image.setDevicePixelRatio(scale);
    return Still{std::move(image), framed == QLatin1String("1")};
}

// GIF has no checksum of its own: a damaged file can still decode, into the wrong
// picture. Entries end with a SHA-256 of the GIF before them.
std::optional<QByteArray> checkedGif(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = in.readAll();
    in.close();
    const qsizetype digest = QCryptographicHash::hashLength(QCryptographicHash::Sha256);
    // A file of 32 bytes or fewer has no room for a GIF before the digest, and refusing it first
    // keeps the length passed to first() from being negative. Of 1032 bytes, the first 1000 are
    // hashed and compared with the last 32.
    if (bytes.size() <= digest ||
        QCryptographicHash::hash(QByteArrayView(bytes).first(bytes.size() - digest),
                                 QCryptographicHash::Sha256) != bytes.right(digest))
        return std::nullopt;
    bytes.chop(digest);
    return bytes;
}

bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as a failure. Without commit() the file already at the path stays as it
    // was.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

// The absolute path and change time go into the hash, so a moved or touched bundle gets a new
// fingerprint even with equal bytes; packDigest leaves both out of its hash.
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
    // Held through the read as well, so threads arriving together wait for one hashing and then
    // find its result.
    std::lock_guard guard(lock());
    if (stamp == lastStamp)
        return lastFingerprint;
    QFile in(list);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(stamp.toUtf8());
    hash.addData(QByteArray::number(kDrawingVersion));
    if (!hash.addData(&in))
        return std::nullopt;
    // Remembered only after a complete read; a failed one leaves the old stamp, and the next call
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
    const QString scaled = QDir(packFolder).filePath(scaleFolderName(DisplayScale::scale()));
    static QString prunedFor;
    // Taken only now because packFingerprint above locks the same mutex and has let it go by the
    // time it returns.
    std::lock_guard guard(lock());
    // Folders are compared by fingerprint, one level above the scale, so the pack's previews for
    // other display scales survive.
    if (prunedFor != packFolder) {
        // A changed pack leaves its old previews behind: they are never read again.
        const QDir all(root());
        for (const QString& name : all.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (name != *fingerprint)
                QDir(all.filePath(name)).removeRecursively();
        prunedFor = packFolder;
    }
    // Runs on every call, not just after pruning, so the folder comes back when clear() has
    // removed it. An existing folder counts as success.
    if (!QDir().mkpath(scaled))
        return std::nullopt;
    return scaled;
}

std::optional<QString> packDigest(const QString& bundleRoot) {
    if (bundleRoot.isEmpty())
        return std::nullopt;
    const QDir dir(bundleRoot);
    const QFileInfo list(dir.filePath(QStringLiteral("tab.json")));
    if (!list.isFile())
        return std::nullopt;
    // Reading the pack's files costs a few milliseconds; the category file's stamp says when
    // they must be read again.
    const QString stamp = dir.absolutePath() + QLatin1Char('\n') + fileStamp(list);
    static QString lastStamp;
    static QString lastDigest;
    {
        // Released again before the files are read, so other lookups need not wait. Two threads
        // may then both compute the digest.
        std::lock_guard guard(lock());
        if (stamp == lastStamp)
            return lastDigest;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(kDrawingVersion));
    QStringList files{QStringLiteral("tab.json"), QStringLiteral("template_id.json")};
    // Sorted by name, so the digest does not depend on the order in which the file system lists
    // the files.
    files += dir.entryList({QStringLiteral("data*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile in(dir.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            continue; // a pack without a template list still has a digest
        const QByteArray bytes = in.readAll();
        // Name and length mark where each file begins. Without them, files holding "ab" and "c"
        // would hash the same as files holding "a" and "bc".
        hash.addData(name.toUtf8() + '\0' + QByteArray::number(bytes.size()) + '\0');
        hash.addData(bytes);
    }
    const QString digest = QString::fromLatin1(hash.result().toHex());
    std::lock_guard guard(lock());
    lastStamp = stamp;
    lastDigest = digest;
    return digest;
}

QString shippedFolderFor(const QString& bundleRoot, double scale) {
    return QDir(bundleRoot).filePath(QStringLiteral("gallery-previews/") + scaleFolderName(scale));
}

QString shippedDigestFile(const QString& bundleRoot) {
    return QDir(bundleRoot).filePath(QStringLiteral("gallery-previews/pack.sha256"));
}

std::optional<QString> shippedFolder() {
    const QString root = ResourceBundle::main().root();
    if (root.isEmpty())
        return std::nullopt;
    const QFileInfo digestFile(shippedDigestFile(root));
    if (!digestFile.isFile())
        return std::nullopt;
    // The folder name holds the scale and is part of the stamp, so a change of display scale is
    // judged afresh.
    const QString folder = shippedFolderFor(root, DisplayScale::scale());
    // The answer holds while neither the digest file nor the pack's category file changes.
    const QString stamp = folder + QLatin1Char('\n') + fileStamp(digestFile) + QLatin1Char('\n') +
                          fileStamp(QFileInfo(QDir(root).filePath(QStringLiteral("tab.json"))));
    static QString lastStamp;
    static bool lastValid = false;
    {
        std::lock_guard guard(lock());
        if (stamp == lastStamp)
            return lastValid ? std::optional<QString>(folder) : std::nullopt;
    }
    bool valid = false;
    // Called with the mutex free, since packDigest locks it itself.
    if (const std::optional<QString> digest = packDigest(root)) {
        QFile in(digestFile.filePath());
        // Trimming lets the digest file end in a line feed. The comparison is exact, against 64
        // lowercase hex digits, and a matching digest still gives none when this scale has no
        // folder.
        valid = in.open(QIODevice::ReadOnly) && in.read(256).trimmed() == digest->toLatin1() &&
                QFileInfo(folder).isDir();
    }
    std::lock_guard guard(lock());
    lastStamp = stamp;
    lastValid = valid;
    return valid ? std::optional<QString>(folder) : std::nullopt;
}

std::optional<Still> readStill(qint64 number) {
    if (const std::optional<QString> shipped = shippedFolder()) {
        const QString path = file(*shipped, number, "png");
        // Existence is tested first so that a number without a shipped preview goes on to the
        // cache without being marked bad.
        if (QFileInfo::exists(path) && !isBadShipped(path)) {
            if (std::optional<Still> still = decodeStill(path))
                return still;
            markBadShipped(path);
        }
    }
    const std::optional<QString> at = folder();
    if (!at)
        return std::nullopt;
    const QString path = file(*at, number, "png");
    if (!QFileInfo::exists(path))
        return std::nullopt;
    std::optional<Still> still = decodeStill(path);
    if (!still)
        QFile::remove(path);
    return still;
}

bool writeStillTo(const QString& folder, qint64 number, const QImage& image, bool framed) {
    if (image.isNull())
        return false;
    // The texts are set on a copy, leaving the caller's image untouched. decodeStill refuses a
    // file lacking either of them.
    QImage tagged = image;
    tagged.setText(QStringLiteral("scale"), QString::number(image.devicePixelRatio()));
    tagged.setText(QStringLiteral("framed"), framed ? QStringLiteral("1") : QStringLiteral("0"));
    QByteArray bytes;
    {
        // Encoded in memory first, so a failed encoding never reaches the file on disk.
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !tagged.save(&buffer, "PNG"))
            return false;
    }
    return writeAtomically(file(folder, number, "png"), bytes);
}

void writeStill(qint64 number, const QImage& image, bool framed) {
    if (const std::optional<QString> at = folder())
        writeStillTo(*at, number, image, framed);
}

std::optional<QByteArray> readGif(qint64 number) {
    if (const std::optional<QString> shipped = shippedFolder()) {
        const QString path = file(*shipped, number, "gif");
        if (QFileInfo::exists(path) && !isBadShipped(path)) {
            if (std::optional<QByteArray> gif = checkedGif(path))
                return gif;
            markBadShipped(path);
        }
    }
    const std::optional<QString> at = folder();
    if (!at)
        return std::nullopt;
    const QString path = file(*at, number, "gif");
    if (!QFileInfo::exists(path))
        return std::nullopt;
    std::optional<QByteArray> gif = checkedGif(path);
    if (!gif)
        QFile::remove(path);
    return gif;
}

bool writeGifTo(const QString& folder, qint64 number, const QByteArray& gif) {
    if (gif.isEmpty())
        return false;
    // The digest goes after the GIF, where checkedGif looks for it and cuts it off again.
    return writeAtomically(file(folder, number, "gif"),
                           gif + QCryptographicHash::hash(gif, QCryptographicHash::Sha256));
}

void writeGif(qint64 number, const QByteArray& gif) {
    if (const std::optional<QString> at = folder())
        writeGifTo(*at, number, gif);
}

// A GIF that does not play can still match its digest, so checkedGif would go on returning it. The
// shipped one is therefore marked for this run, and the cached one is deleted.
void discardGif(qint64 number) {
    if (const std::optional<QString> shipped = shippedFolder())
        markBadShipped(file(*shipped, number, "gif"));
    if (const std::optional<QString> at = folder())
        QFile::remove(file(*at, number, "gif"));
}

void clear() {
    // The remembered fingerprint and digest stay valid, as they describe the pack and not the
    // cache.
    QDir(root()).removeRecursively();
}

} // namespace PreviewDiskCache
