#include "PdfStreamWriter.h"

#include "JpegScan.h"
#include "PdfDocument.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <zlib.h>

namespace {

QByteArray number(double value) {
    // PDF reals are plain decimals: no exponent, a few places are plenty for points.
    QByteArray text = QByteArray::number(value, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

std::optional<QByteArray> deflated(const uchar* data, size_t size) {
    uLongf bound = compressBound(uLong(size));
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, data, uLong(size),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return std::nullopt;
    out.truncate(qsizetype(bound));
    return out;
}

} // namespace

PdfStreamWriter::PdfStreamWriter(std::function<bool(const QByteArray&)> sink)
    : sink_(std::move(sink)) {
    // The binary comment marks the file as binary for transfer programs.
    put(QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"));
}

bool PdfStreamWriter::put(const QByteArray& bytes) {
    if (failed_)
        return false;
    if (!sink_(bytes)) {
        failed_ = true;
        return false;
    }
    offset_ += bytes.size();
    return true;
}

int PdfStreamWriter::newObject() {
    offsets_.push_back(0);
    return int(offsets_.size()) - 1;
}

bool PdfStreamWriter::beginObject(int number) {
    offsets_[size_t(number)] = offset_;
    return put(QByteArray::number(number) + " 0 obj\n");
}

bool PdfStreamWriter::addPage(const Picture& picture) {
    const int mask = picture.mask.isEmpty() ? 0 : newObject();
    const int image = newObject();
    const int contents = newObject();
    const int page = newObject();
    if (mask) {
        beginObject(mask);
        put("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(picture.width) +
            " /Height " + QByteArray::number(picture.height) +
            " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
            QByteArray::number(picture.mask.size()) + " >>\nstream\n");
        put(picture.mask);
        put("\nendstream\nendobj\n");
    }
    beginObject(image);
    put("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(picture.width) +
        " /Height " + QByteArray::number(picture.height) + " /ColorSpace " +
        (picture.grey ? "/DeviceGray" : "/DeviceRGB") + " /BitsPerComponent 8 /Filter " +
        (picture.jpeg ? "/DCTDecode" : "/FlateDecode") +
        (mask ? " /SMask " + QByteArray::number(mask) + " 0 R" : QByteArray()) + " /Length " +
        QByteArray::number(picture.data.size()) + " >>\nstream\n");
    put(picture.data);
    put("\nendstream\nendobj\n");

    // The largest page side a PDF reader must accept (200 inches); bigger pictures get a page
    // of the same proportions at this size.
    constexpr qreal kMaxPageSide = 14400;
    QSizeF points = picture.points;
    if (const qreal longest = std::max(points.width(), points.height()); longest > kMaxPageSide)
        points *= kMaxPageSide / longest;
    const QByteArray w = number(points.width()), h = number(points.height());
    const QByteArray drawing = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
    beginObject(contents);
    put("<< /Length " + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing +
        "endstream\nendobj\n");
    beginObject(page);
    put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
        "] /Resources << /XObject << /Im0 " + QByteArray::number(image) + " 0 R >> >> /Contents " +
        QByteArray::number(contents) + " 0 R >>\nendobj\n");
    pages_.push_back(page);
    return !failed_;
}

bool PdfStreamWriter::finish() {
    beginObject(2);
    QByteArray kids;
    for (int page : pages_)
        kids += QByteArray::number(page) + " 0 R ";
    put("<< /Type /Pages /Count " + QByteArray::number(qsizetype(pages_.size())) + " /Kids [" +
        kids.trimmed() + "] >>\nendobj\n");
    beginObject(1);
    put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    const qint64 xref = offset_;
    QByteArray table =
        "xref\n0 " + QByteArray::number(qsizetype(offsets_.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < offsets_.size(); ++i)
        table += QByteArray::number(offsets_[i]).rightJustified(10, '0') + " 00000 n \n";
    put(table);
    put("trailer\n<< /Size " + QByteArray::number(qsizetype(offsets_.size())) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    return !failed_;
}

std::optional<PdfStreamWriter::Picture> PdfStreamWriter::encode(const QImage& picture,
                                                                QSizeF points, QString* problem) {
    auto fail = [&](const char* why) -> std::optional<Picture> {
        if (problem)
            *problem = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (picture.isNull())
        return fail("a picture could not be decoded");
    Picture out;
    out.width = picture.width();
    out.height = picture.height();
    out.points = points.isEmpty() ? picture.deviceIndependentSize() : points;
    if (!PdfPictures::hasTransparency(picture)) {
        out.grey = picture.format() == QImage::Format_Grayscale8 ||
                   picture.format() == QImage::Format_Grayscale16;
        out.jpeg = true;
        // Qt's JPEG writer takes 32-bit pixels row by row; only other formats are converted
        // first, so a large picture is not held twice.
        const bool direct = out.grey ? picture.format() == QImage::Format_Grayscale8
                                     : picture.format() == QImage::Format_RGB32 ||
                                           picture.format() == QImage::Format_ARGB32 ||
                                           picture.format() == QImage::Format_RGB888;
        const QImage flat = direct  ? picture
                            : out.grey ? picture.convertToFormat(QImage::Format_Grayscale8)
                                       : picture.convertToFormat(QImage::Format_RGB32);
        QBuffer buffer(&out.data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPEG");
        writer.setQuality(kJpegQuality);
        if (!writer.write(flat))
            return fail("a picture could not be encoded as JPEG");
        return out;
    }
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width(), h = rgba.height();
    std::vector<uchar> colour(size_t(w) * h * 3), alpha(size_t(w) * h);
    size_t c = 0, a = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x, row += 4) {
            colour[c++] = row[0];
            colour[c++] = row[1];
            colour[c++] = row[2];
            alpha[a++] = row[3];
        }
    }
    const auto data = deflated(colour.data(), colour.size());
    const auto mask = deflated(alpha.data(), alpha.size());
    if (!data || !mask)
        return fail("a picture could not be compressed");
    out.data = *data;
    out.mask = *mask;
    return out;
}

std::optional<PdfStreamWriter::Picture> PdfStreamWriter::passThrough(const QByteArray& jpeg) {
    const auto info = JpegScan::scan(jpeg);
    // A turned photo shows other pixels than its bytes hold: it is decoded and turned instead.
    if (!info || info->orientation != 1)
        return std::nullopt;
    Picture out;
    out.width = info->width;
    out.height = info->height;
    out.grey = info->components == 1;
    out.jpeg = true;
    out.data = jpeg;
    out.points = QSizeF(info->width, info->height);
    return out;
}
