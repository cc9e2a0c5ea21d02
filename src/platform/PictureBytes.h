#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <optional>

// Picture bytes made safe for Qt's decoders before they see them.
namespace PictureBytes {

// Qt's PNG reader, once the image data is read, makes up the bytes of a chunk that runs
// past the end of the file a piece at a time: a 300-byte file claiming a 1.5 GB text
// chunk keeps it busy for minutes. A PNG whose tail after the image data is cut or
// damaged so is cut before that chunk and given its end marker; every other input is
// answered as it is.
QByteArray withIntactPngEnd(const QByteArray& bytes);

// The largest photo decoded: 200 megapixels (a 16320 × 12240 phone photo), 8 bits a
// channel. Qt's own cap (128 MB, about 32 MP) refused ordinary 48-50 MP phone photos; it is
// raised to these limits for every reader of the program.
inline constexpr qint64 kMaxPhotoPixels = 200'000'000;
inline constexpr int kMaxPhotoSide = 65'535;
inline constexpr int kDecodeAllocationMegabytes = 1024;

// Why a picture of `size` is not decoded ("is 65500 × 65500 pixels, too large: at most 200
// megapixels"); empty when it may be.
QString sizeProblem(QSize size);

// A picture file's bytes, read only when it is a regular file of a picture's size (never a
// folder, device or pipe, never all of a 20 GB file); none with `problem` set otherwise.
std::optional<QByteArray> readFile(const QString& path, QString* problem = nullptr);

// A reader of picture bytes, their PNG tail made safe as above first. It keeps the bytes
// for as long as it reads them.
class Reader {
public:
    explicit Reader(const QByteArray& bytes, const char* format = nullptr);

private:
    QBuffer buffer_;

public:
    QImageReader reader;
};

} // namespace PictureBytes
