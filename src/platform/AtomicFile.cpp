#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

    const QString temporary = temporaryNameBeside(target);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return QStringLiteral("cannot write %1: %2")
            .arg(native(path), folderProblem(QFileInfo(target).absolutePath(), errno));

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
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        return QStringLiteral("cannot write %1: %2").arg(native(path), systemReason(error));
    }
    if (::rename(temporaryName.constData(), targetName.constData()) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        return QStringLiteral("cannot write %1: %2").arg(native(path), systemReason(error));
    }
    // Make the rename itself survive a power cut.
    const int dirFd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace AtomicFile
