/*
 * Prepares picture bytes for Qt's image readers with bounded file reads, a size check and a walk
 * over PNG chunks that replaces a damaged tail. Reader passes its bytes through that walk before
 * its QImageReader sees them. The decoder's allocation limit is set once, during static
 * initialisation.
 */
#include "PictureBytes.h"

#include "BoundedFile.h"

#include <QFile>
#include <QtEndian>

namespace PictureBytes {

namespace {
const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
// An empty IEND chunk with its CRC.
const QByteArray kEnd("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12);
} // namespace

QByteArray withIntactPngEnd(const QByteArray& bytes) {
    if (!bytes.startsWith(kSignature))
        return bytes;
    bool imageData = false;
    qsizetype at = kSignature.size();
    while (at < bytes.size()) {
        // A chunk is 4 bytes of length, 4 of type, its data and 4 of CRC, so 12 beyond the data: a
        // 13-byte IHDR at offset 8 moves the walk to 33.
        const qsizetype left = bytes.size() - at;
        const quint32 length =
            left >= 4 ? qFromBigEndian<quint32>(bytes.constData() + at) : quint32(0);
        if (left < 12 || qint64(length) > qint64(left) - 12)
            // Damage before the image data ends makes the reader fail at once.
            return imageData ? bytes.left(at) + kEnd : bytes;
        const QByteArray type = bytes.mid(at + 4, 4);
        if (type == "IEND")
            return bytes;
        if (type == "IDAT")
            imageData = true;
        at += 12 + qsizetype(length);
    }
    return imageData ? bytes + kEnd : bytes;
}

namespace {
// Before any reader runs, the program's readers take photos up to the limits above.
const bool kAllocationLimitSet = [] {
    QImageReader::setAllocationLimit(kDecodeAllocationMegabytes);
    return true;
}();
} // namespace

QString sizeProblem(QSize size) {
    if (!size.isValid() || size.isEmpty())
        return {};
    // 65500 × 65500 is over 4 billion, past a 32-bit int, so the product is taken in 64 bits.
    if (size.width() > kMaxPhotoSide || size.height() > kMaxPhotoSide ||
        qint64(size.width()) * size.height() > kMaxPhotoPixels)
        return QStringLiteral("is %1 × %2 pixels, too large: at most %3 megapixels")
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxPhotoPixels / 1'000'000);
    return {};
}

std::optional<QByteArray> readFile(const QString& path, QString* problem) {
    (void)kAllocationLimitSet;
    return BoundedFile::read(path, BoundedFile::kMaxPictureBytes, problem);
}

Reader::Reader(const QByteArray& bytes, const char* format) {
    // QBuffer refuses new data while open, so the bytes go in before open.
    buffer_.setData(withIntactPngEnd(bytes));
    buffer_.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer_);
    if (format)
        reader.setFormat(format);
}

} // namespace PictureBytes
