/*
 * Loads a whole file into memory with a ceiling on its size, or gives the reason it cannot be
 * used. The same type and size checks serve both entry points: problemWith applies them to the
 * path without opening it, while read applies them to the descriptor it has opened, so the file
 * checked is the file read even if the path is replaced meanwhile. Size is then enforced again
 * during reading, because the file can still change.
 */
#include "BoundedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedFile {

namespace {

// The type is tested before the size, since st_size does not measure the contents of a folder or
// device. A file of exactly maxBytes passes.
QString statProblem(const struct stat& st, qint64 maxBytes) {
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("is a folder, not a file");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("is a device, pipe or socket, not a file");
    if (st.st_size == 0)
        return QStringLiteral("is empty");
    if (st.st_size > maxBytes)
        return QStringLiteral("is %1, more than the %2 such a file may have")
            .arg(sizeText(st.st_size), sizeText(maxBytes));
    return {};
}

QString systemReason(int error) {
    if (error == ENOENT)
        return QStringLiteral("there is no such file");
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// KB and MB are cut to whole units, so 1536 bytes gives "1 KB"; only GB keeps a decimal.
QString sizeText(qint64 bytes) {
    if (bytes >= (1LL << 30))
        return QString::number(double(bytes) / double(1LL << 30), 'f', 1) + QStringLiteral(" GB");
    if (bytes >= (1LL << 20))
        return QString::number(bytes >> 20) + QStringLiteral(" MB");
    if (bytes >= 1024)
        return QString::number(bytes >> 10) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

QString problemWith(const QString& path, qint64 maxBytes) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return systemReason(errno);
    return statProblem(st, maxBytes);
}

std::optional<QByteArray> read(const QString& path, qint64 maxBytes, QString* problem) {
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // Non-blocking: opening a named pipe for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(systemReason(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return fail(systemReason(error));
    }
    if (const QString why = statProblem(st, maxBytes); !why.isEmpty()) {
        ::close(fd);
        return fail(why);
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qint64 have = 0;
    while (true) {
        if (have == bytes.size()) {
            // Grown since fstat: read on, up to the limit.
            if (have >= maxBytes) {
                // At the limit, one extra byte tells a file that ends here from one that goes on.
                char probe;
                const ssize_t more = ::read(fd, &probe, 1);
                ::close(fd);
                if (more > 0)
                    return fail(QStringLiteral("is more than the %1 such a file may have")
                                    .arg(sizeText(maxBytes)));
                return bytes;
            }
            // An unchanged file comes here too: 100 bytes under a limit of 1000 fill the buffer,
            // it grows to 1000, the next read returns 0 and the truncation restores 100.
            bytes.resize(qsizetype(std::min<qint64>(maxBytes, have + (1 << 20))));
        }
        const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return fail(systemReason(error));
        }
        if (n == 0)
            break;
        have += n;
    }
    ::close(fd);
    bytes.truncate(qsizetype(have));
    return bytes;
}

} // namespace BoundedFile
