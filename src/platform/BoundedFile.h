#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading a file from outside only when it is what it claims to be: a regular file (never a
// folder, device, named pipe or socket, which never end or block the reader) of a size the
// reader expects. Links are followed; what they reach is checked.
namespace BoundedFile {

// Configuration files are a few kilobytes; one of 4 MB is not ours.
inline constexpr qint64 kMaxSettingsBytes = 4LL << 20;
// The largest picture file read: far past a 200 MP phone photo or a poster PNG.
inline constexpr qint64 kMaxPictureBytes = 512LL << 20;
// The largest PDF opened.
inline constexpr qint64 kMaxPdfBytes = 2LL << 30;

// Why `path` is no file to read, in words for a person ("is a folder, not a file", "is
// empty", "is a device, pipe or socket, not a file", "is 3.0 GB, more than the 512 MB a
// picture may have", the system's reason); empty when it is a regular file of 1 to
// `maxBytes` bytes.
QString problemWith(const QString& path, qint64 maxBytes);

// The bytes of `path` once it passes problemWith; none with `problem` set otherwise. The
// file is opened without blocking, checked on the open descriptor, and never read past
// `maxBytes`, so a file that grows while read is refused too.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes, QString* problem = nullptr);

// "3.0 GB", "512 MB", "700 KB".
QString sizeText(qint64 bytes);

} // namespace BoundedFile
