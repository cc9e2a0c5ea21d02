#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <optional>

// Gallery previews kept on disk between runs, so that a page the user has seen before shows
// without rendering again. Entries live under the caches location in a folder named by the
// pack's fingerprint and the display scale; a changed pack gets a new folder and the old
// ones are deleted. Reads and writes block on the disk: call them off the GUI thread.
namespace PreviewDiskCache {

// A still preview as it was rendered.
struct Still {
    QImage image;
    bool framed = false; // false: a default code, laid out to fit
};

// The fingerprint of the pack at `bundleRoot`: its template list's bytes, size and time of
// change, and the bundle's place. None when the bundle has no template list.
std::optional<QString> packFingerprint(const QString& bundleRoot);

// The folder for the main bundle at the current scale; none when there is no pack to key by.
// The first call for a fingerprint deletes the folders of every other fingerprint.
std::optional<QString> folder();

// A still preview (a code, or a framed animated template's first frame) of `number`; none
// when missing or unreadable (an unreadable file is deleted so the render replaces it).
std::optional<Still> readStill(qint64 number);
// Replaces the file at once (a temporary file renamed over it), so a reader never sees half
// of it. Failures only cost a render next time.
void writeStill(qint64 number, const QImage& image, bool framed);

// An animated template's GIF bytes (the first frame shows while the rest decodes); none
// when missing or damaged (a damaged file is deleted).
std::optional<QByteArray> readGif(qint64 number);
void writeGif(qint64 number, const QByteArray& gif);
// Deletes the GIF of `number` (it did not play).
void discardGif(qint64 number);

// Deletes every cached preview of every pack.
void clear();

} // namespace PreviewDiskCache
