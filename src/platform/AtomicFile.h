#pragma once

#include <QByteArray>
#include <QString>

// The one way Velunor replaces a file: everything is written to a temporary file
// beside the target, flushed, checked and synced before it is renamed over the
// target. On any failure the temporary file goes and the old file stays as it was.
// Every function answers an empty text on success, otherwise a message a person
// understands that ends with the system's reason ("No space left on device").
namespace AtomicFile {

// Empty when `path` can be replaced: not empty, its folder exists and is writable,
// and it is either missing or a regular file (never a folder, device, pipe or socket).
QString problemWith(const QString& path);

QString write(const QString& path, const QByteArray& bytes);

// Writes all of `bytes` to an already open descriptor (standard output for `--out -`),
// retrying short writes; empty on success, otherwise the system's reason.
QString writeAll(int fd, const QByteArray& bytes);

} // namespace AtomicFile
