#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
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

// A picture file's bytes; none with `problem` set when it cannot be read.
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
