#include "AtomicFile.h"

#include "TerminalText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString temporaryNameIn(const QString& folder) {
    return folder + QStringLiteral("/.velunor-%1.tmp")
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` still names the file open as `fd`: a sweeper may have removed a temporary
// between its creation and its locking.
bool pathNamesDescriptor(const QByteArray& name, int fd) {
    struct stat byPath {};
    struct stat byFd {};
    return ::lstat(name.constData(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 &&
           sameFile(byPath, byFd);
}

// Sweeps each folder once per process, before the first write into it.
// The record is never destroyed: the preferences store flushes from its own destructor at
// exit, after statics made later than it would already be gone.
void sweepOnce(const QString& folder) {
    static auto* mutex = new std::mutex;
    static auto* swept = new QSet<QString>;
    {
        const std::lock_guard lock(*mutex);
        if (swept->contains(folder))
            return;
        swept->insert(folder);
    }
    sweepStaleTemporaries(folder);
}

bool folderIsWritable(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString folderProblem(const QString& folder, int error) {
    if (error == EROFS || error == EACCES || error == EPERM)
        return QStringLiteral("the folder %1 is read-only").arg(native(folder));
    return QStringLiteral("cannot create a file in %1: %2")
        .arg(native(folder), systemReason(error));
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

QString targetOf(const QString& path) {
    // A symbolic link is kept and the file it points to is replaced, as an editor would.
    const QFileInfo info(path);
    if (info.isSymLink())
        return info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    return info.absoluteFilePath();
}

QString problemWith(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("the file name is empty");
    const QFileInfo named(path);
    const bool link = named.isSymLink();
    const QString target = targetOf(path);
    const QString shown = TerminalText::fileName(path);
    const QString through = link ? QStringLiteral(" (the link %1 points to %2)")
                                       .arg(shown, TerminalText::fileName(target))
                                 : QString();
    // A link is written through only to a file of the kind its own name promises:
    // report.png -> ~/.bashrc would otherwise turn the shell's start-up file into a picture.
    if (link && QFileInfo(target).suffix().compare(named.suffix(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("%1 is a link to %2, which does not end in .%3; it is left as it is")
            .arg(shown, TerminalText::fileName(target), named.suffix());
    struct stat st {};
    const QByteArray targetName = QFile::encodeName(target);
    if (::stat(targetName.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("%1 is a folder, not a file%2").arg(shown, through);
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("%1 is not a regular file (a device, pipe or socket); it is "
                                  "left as it is%2")
                .arg(shown, through);
        // Read-only by its mode too: root may write anything, but a file made read-only is
        // meant to stay as it is.
        if ((st.st_mode & 0222) == 0 || ::access(targetName.constData(), W_OK) != 0)
            return QStringLiteral("%1 is read-only; it is left as it is%2").arg(shown, through);
    } else if (link) {
        return QStringLiteral("%1 is a link to %2, which does not exist; it is left as it is")
            .arg(shown, TerminalText::fileName(target));
    }
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 does not exist; create it first")
            .arg(TerminalText::fileName(native(folder)));
    if (!folderIsWritable(folder))
        return QStringLiteral("the folder %1 is read-only")
            .arg(TerminalText::fileName(native(folder)));
    return {};
}

QString writeAll(int fd, const QByteArray& bytes) {
    const int error = writeAllOrErrno(fd, bytes);
    return error == 0 ? QString() : systemReason(error);
}

Pending::Pending(const QString& path) : path_(path) {
    const QString shown = TerminalText::fileName(native(path));
    if (const QString problem = problemWith(path); !problem.isEmpty()) {
        problem_ = QStringLiteral("cannot write %1: %2").arg(shown, problem);
        return;
    }
    const QString target = targetOf(path);
    target_ = QFile::encodeName(target);

    // A replaced file keeps its permissions and, where this process may set it, its owner;
    // a new one gets the usual ones (umask applies).
    struct stat old {};
    if (::stat(target_.constData(), &old) == 0) {
        mode_ = old.st_mode & 07777;
        keepOwner_ = true;
        uid_ = old.st_uid;
        gid_ = old.st_gid;
    }

    const QString folder = QFileInfo(target).absolutePath();
    sweepOnce(folder);

    // Created and locked; a sweeper that removed it in between makes us start again.
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
        temporary_ = QFile::encodeName(temporaryNameIn(folder));
        fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     keepOwner_ ? mode_ & 0600 : 0666);
        if (fd_ < 0) {
            problem_ =
                QStringLiteral("cannot write %1: %2").arg(shown, folderProblem(folder, errno));
            return;
        }
        int locked;
        do
            locked = ::flock(fd_, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 || !pathNamesDescriptor(temporary_, fd_)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0)
        problem_ =
            QStringLiteral("cannot write %1: its temporary file kept disappearing").arg(shown);
}

Pending::~Pending() {
    abandon();
}

QString Pending::fail(int error) {
    abandon();
    problem_ = QStringLiteral("cannot write %1: %2")
                   .arg(TerminalText::fileName(native(path_)), systemReason(error));
    return problem_;
}

void Pending::abandon() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    ::unlink(temporary_.constData());
    fd_ = -1;
}

bool Pending::append(const char* data, qsizetype size) {
    if (fd_ < 0 || !problem_.isEmpty())
        return false;
    if (const int error = writeAllOrErrno(fd_, QByteArray::fromRawData(data, size)); error != 0) {
        fail(error);
        return false;
    }
    written_ += size;
    return true;
}

bool Pending::finish() {
    if (fd_ < 0 || !problem_.isEmpty())
        return false;
    if (finished_)
        return true;
    if (keepOwner_) {
        if (::fchmod(fd_, mode_) != 0) {
            fail(errno);
            return false;
        }
        // Only a privileged writer may give the file back to its owner; changing the owner
        // clears the set-id bits, which the mode then restores.
        if (::fchown(fd_, uid_, gid_) == 0)
            ::fchmod(fd_, mode_);
    }
    if (::fsync(fd_) != 0) {
        fail(errno);
        return false;
    }
    finished_ = true;
    return true;
}

bool Pending::commit() {
    if (!finish())
        return false;
    // Still open, so still locked: a sweeper cannot take the finished temporary before the
    // rename. fsync has already reported any write error, so closing afterwards is safe.
    if (::rename(temporary_.constData(), target_.constData()) != 0) {
        fail(errno);
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    // Make the rename itself survive a power cut.
    const int dirFd =
        ::open(QFile::encodeName(QFileInfo(QFile::decodeName(target_)).absolutePath()).constData(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

QString write(const QString& path, const QByteArray& bytes) {
    Pending pending(path);
    if (pending.append(bytes))
        pending.commit();
    return pending.problem();
}

bool isTemporaryName(const QString& fileName) {
    // Kept past exit, as the sweep record is.
    static const auto* pattern =
        new QRegularExpression(QStringLiteral("^\\.velunor-[0-9a-f]{16}\\.tmp$"));
    return pattern->match(fileName).hasMatch();
}

int sweepStaleTemporaries(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList(QStringList{QStringLiteral(".velunor-*.tmp")},
                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    for (const QString& name : names) {
        if (!isTemporaryName(name))
            continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A lock we can take has no live writer; the path must still be the file we locked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            pathNamesDescriptor(path, fd) && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace AtomicFile
