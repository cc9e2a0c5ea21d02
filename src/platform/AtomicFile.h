#pragma once

#include <QByteArray>
#include <QString>

// The one way Velunor replaces a file: everything is written to a temporary file
// beside the target, flushed, checked and synced before it is renamed over the
// target. On any failure the temporary file goes and the old file stays as it was.
// Every function answers an empty text on success, otherwise a message a person
// understands that ends with the system's reason ("No space left on device").
//
// A writer holds an exclusive lock (flock) on its temporary file from creation until the
// rename, so a temporary whose lock can be taken belongs to a writer that died (killed,
// power cut) and is stale. The first write into a folder in a process removes the stale
// temporaries there, so a killed save leaves nothing behind after the next one.
namespace AtomicFile {

// Empty when `path` can be replaced: not empty, its folder exists and is writable,
// and it is either missing or a regular file (never a folder, device, pipe or socket).
QString problemWith(const QString& path);

QString write(const QString& path, const QByteArray& bytes);

// Whether `fileName` has the form of a temporary file of `write` (".NAME.<16 hex>.tmp").
bool isTemporaryName(const QString& fileName);

// Removes the stale temporaries in `folder` (those no live writer holds) and answers how
// many went. Other files, links and temporaries being written are left alone.
int sweepStaleTemporaries(const QString& folder);

// Writes all of `bytes` to an already open descriptor (standard output for `--out -`),
// retrying short writes; empty on success, otherwise the system's reason.
QString writeAll(int fd, const QByteArray& bytes);

} // namespace AtomicFile
