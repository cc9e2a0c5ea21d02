#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <optional>

// Gallery previews kept on disk, so that a page shows without rendering. Two places hold
// them, read in this order:
//  - the shipped previews, drawn at build time beside the pack in the bundle
//    (gallery-previews/@<scale>x), read only, and only when the digest the build wrote
//    beside them is the digest of the pack they sit in;
//  - the previews rendered on this machine, under the caches location in a folder named by
//    the pack's fingerprint and the display scale; a changed pack gets a new folder and the
//    old ones are deleted.
// Reads and writes block on the disk: call them off the GUI thread.
namespace PreviewDiskCache {

// A still preview as it was rendered.
struct Still {
    QImage image;
    bool framed = false; // false: a default code, laid out to fit
};

// The fingerprint of the pack at `bundleRoot`: its template list's bytes, size and time of
// change, and the bundle's place. None when the bundle has no template list.
std::optional<QString> packFingerprint(const QString& bundleRoot);

// The digest of the pack's contents at `bundleRoot` (its category file, template list and
// template files, and how the gallery draws), which the shipped previews are made for: it
// does not change when the bundle is copied elsewhere. None without a category file.
std::optional<QString> packDigest(const QString& bundleRoot);

// The shipped previews' folder for the main bundle at the current scale; none when the
// bundle has none for this scale or they were made for another pack.
std::optional<QString> shippedFolder();
// Where the build puts the shipped previews of the pack at `bundleRoot` for `scale`, and
// the digest file it writes once they are all there.
QString shippedFolderFor(const QString& bundleRoot, double scale);
QString shippedDigestFile(const QString& bundleRoot);

// The folder for the main bundle at the current scale; none when there is no pack to key by.
// The first call for a fingerprint deletes the folders of every other fingerprint.
std::optional<QString> folder();

// A still preview (a code, or a framed animated template's first frame) of `number`; none
// when missing or unreadable (an unreadable file is deleted so the render replaces it).
std::optional<Still> readStill(qint64 number);
// Replaces the file at once (a temporary file renamed over it), so a reader never sees half
// of it. Failures only cost a render next time.
void writeStill(qint64 number, const QImage& image, bool framed);
// The same into `folder` (the build's shipped previews).
bool writeStillTo(const QString& folder, qint64 number, const QImage& image, bool framed);

// An animated template's GIF bytes (the first frame shows while the rest decodes); none
// when missing or damaged (a damaged file is deleted).
std::optional<QByteArray> readGif(qint64 number);
void writeGif(qint64 number, const QByteArray& gif);
bool writeGifTo(const QString& folder, qint64 number, const QByteArray& gif);
// Deletes the GIF of `number` (it did not play).
void discardGif(qint64 number);

// Deletes every cached preview of every pack (the shipped ones stay).
void clear();

} // namespace PreviewDiskCache
