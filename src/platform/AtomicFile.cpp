#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A symbolic link is kept and the file it points to is replaced, as an editor would.
QString resolvedTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        return info.canonicalFilePath();
    return info.absoluteFilePath();
}

QString temporaryNameBeside(const QString& target) {
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() +
           QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                         QLatin1Char('0'));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` still names the file open as `fd`: a sweeper may have removed a temporary
// between its creation and its locking.
bool pathNamesDescriptor(const QByteArray& name, int fd) {
    struct stat byPath{};
    struct stat byFd{};
    return ::lstat(name.constData(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 &&
           sameFile(byPath, byFd);
}

// Sweeps each folder once per process, before the first write into it.
void sweepOnce(const QString& folder) {
    static std::mutex mutex;
    static QSet<QString> swept;
    {
        const std::lock_guard lock(mutex);
        if (swept.contains(folder))
            return;
        swept.insert(folder);
    }
    sweepStaleTemporaries(folder);
}

bool folderIsWritable(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString folderProblem(const QString& folder, int error) {
    if (error == EROFS || error == EACCES || error == EPERM)
        return QStringLiteral("the folder %1 is read-only").arg(native(folder));
    return QStringLiteral("cannot create a file in %1: %2").arg(native(folder), systemReason(error));
}

// 0 when every byte went out, otherwise the errno of the failing write.
int writeAllOrErrno(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        left -= n;
    }
    return 0;
}

} // namespace

QString problemWith(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("the file name is empty");
    const QString target = resolvedTarget(path);
    struct stat st{};
    if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("%1 is a folder, not a file").arg(native(path));
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("%1 is not a regular file (a device, pipe or socket); it is "
                                  "left as it is")
                .arg(native(path));
    }
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 does not exist; create it first").arg(native(folder));
    if (!folderIsWritable(folder))
        return QStringLiteral("the folder %1 is read-only").arg(native(folder));
    return {};
}

QString writeAll(int fd, const QByteArray& bytes) {
    const int error = writeAllOrErrno(fd, bytes);
    return error == 0 ? QString() : systemReason(error);
}

QString write(const QString& path, const QByteArray& bytes) {
    if (const QString problem = problemWith(path); !problem.isEmpty())
        return QStringLiteral("cannot write %1: %2").arg(native(path), problem);
    const QString target = resolvedTarget(path);
    const QByteArray targetName = QFile::encodeName(target);

    // A replaced file keeps its permissions; a new one gets the usual ones (umask applies).
    mode_t mode = 0666;
    bool keepMode = false;
    struct stat old{};
    if (::stat(targetName.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
        keepMode = true;
    }

    const QString folder = QFileInfo(target).absolutePath();
    sweepOnce(folder);

    // Created and locked; a sweeper that removed it in between makes us start again.
    QByteArray temporaryName;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporaryName = QFile::encodeName(temporaryNameBeside(target));
        fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return QStringLiteral("cannot write %1: %2")
                .arg(native(path), folderProblem(folder, errno));
        int locked;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 || !pathNamesDescriptor(temporaryName, fd)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return QStringLiteral("cannot write %1: its temporary file kept disappearing")
            .arg(native(path));

    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        return QStringLiteral("cannot write %1: %2").arg(native(path), systemReason(error));
    };
    if (const int error = writeAllOrErrno(fd, bytes); error != 0)
        return fail(error);
    if (keepMode && ::fchmod(fd, mode) != 0 && errno != EPERM)
        return fail(errno);
    if (::fsync(fd) != 0)
        return fail(errno);
    // Still open, so still locked: a sweeper cannot take the finished temporary before the
    // rename. fsync has already reported any write error, so closing afterwards is safe.
    if (::rename(temporaryName.constData(), targetName.constData()) != 0)
        return fail(errno);
    ::close(fd);
    // Make the rename itself survive a power cut.
    const int dirFd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

bool isTemporaryName(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]{16}\\.tmp$"));
    return pattern.match(fileName).hasMatch();
}

int sweepStaleTemporaries(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList(QStringList{QStringLiteral(".*.tmp")},
                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    for (const QString& name : names) {
        if (!isTemporaryName(name))
            continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st{};
        // A lock we can take has no live writer; the path must still be the file we locked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            pathNamesDescriptor(path, fd) && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace AtomicFile
