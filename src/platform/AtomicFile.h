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

// Empty when `path` can be replaced: not empty, its folder exists and is writable, and it is
// either missing or a regular file that may be written (never a folder, device, pipe or
// socket, nor a read-only file, as cp refuses one without -f). A symbolic link is written
// through only when its target passes the same checks.
QString problemWith(const QString& path);

// The file a write to `path` replaces: `path` itself, or the target of the link it names.
QString targetOf(const QString& path);

QString write(const QString& path, const QByteArray& bytes);

// A replacement written in pieces: the temporary is made and locked at once, takes the bytes
// as they come, and replaces the target only at commit(). Dropped uncommitted (a failure
// anywhere, a report that could not be delivered), the temporary goes and the old file stays.
class Pending {
public:
    explicit Pending(const QString& path);
    ~Pending();
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    // Empty while everything went well, else the message of the first failure.
    QString problem() const { return problem_; }
    bool append(const char* data, qsizetype size);
    bool append(const QByteArray& bytes) { return append(bytes.constData(), bytes.size()); }
    qint64 written() const { return written_; }
    const QString& path() const { return path_; }
    // Flushes the bytes to the disk and gives the temporary the old file's mode and owner;
    // after it only the rename is left, which does not fail for want of space.
    bool finish();
    // Puts the file in place; finish() first when it was not called.
    bool commit();
    // Drops the temporary; the old file stays as it was.
    void abandon();

private:
    QString fail(int error);
    QString path_;
    QByteArray target_;
    QByteArray temporary_;
    QString problem_;
    int fd_ = -1;
    qint64 written_ = 0;
    bool finished_ = false;
    bool keepOwner_ = false;
    unsigned mode_ = 0666;
    unsigned uid_ = 0;
    unsigned gid_ = 0;
};

// Whether `fileName` has the form of a temporary file of `write` (".velunor-<16 hex>.tmp":
// short, so a long target name still has room, and a name no other program writes).
bool isTemporaryName(const QString& fileName);

// Removes the stale temporaries in `folder` (those no live writer holds) and answers how
// many went. Other files, links and temporaries being written are left alone.
int sweepStaleTemporaries(const QString& folder);

// Writes all of `bytes` to an already open descriptor (standard output for `--out -`),
// retrying short writes; empty on success, otherwise the system's reason.
QString writeAll(int fd, const QByteArray& bytes);

} // namespace AtomicFile
