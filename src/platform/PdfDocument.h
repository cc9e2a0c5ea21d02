#pragma once

#include "PdfStamp.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

struct PdfSource;

// One page of a PDF: either a page of an opened file (drawn through Qt PDF, copied
// as it is when written) or a page made from a picture. Pages never change once
// made, so one page can sit in several documents and on several threads at once.
class PdfPage {
public:
    // A page showing `picture`, measuring the picture's size in points; none for a
    // null picture. `originalJpeg` is the JPEG file the picture was decoded from,
    // written as it is instead of encoding the picture again.
    static std::shared_ptr<PdfPage> fromImage(const QImage& picture,
                                              const QByteArray& originalJpeg = {});
    // A page from a picture file (orientation applied); a JPEG whose pixels need no
    // turning keeps its bytes and is decoded only when drawn. None when the file is not
    // a readable picture.
    static std::shared_ptr<PdfPage> fromPictureFile(const QString& path);
    // A page of JPEG bytes that a PDF can hold as they are; none otherwise.
    static std::shared_ptr<PdfPage> fromJpegData(const QByteArray& jpeg);

    // The media box in points, origin at the top left.
    QRectF bounds() const;
    // The page drawn to fit `points` (aspect kept, centred) at `scale` pixels a
    // point, on white; the device pixel ratio is `scale`. Safe on any thread. Null for a page
    // past the drawing budget (drawProblem says why), which is never handed to the renderer.
    QImage thumbnail(QSizeF points, qreal scale = 1.0) const;
    // Why this page is not drawn (PageBudget), in words for a person; empty when it is. A page
    // of a file is measured on the first call (up to a second): the window asks on a worker.
    QString drawProblem() const;
    // The same when it is known already (a picture page's always is); never waits.
    std::optional<QString> knownDrawProblem() const;

    bool isPicture() const { return !source_; }
    // The picture of a picture page (null for a page of a file); a page made from JPEG
    // bytes decodes them on each call.
    QImage picture() const;
    // The JPEG bytes kept from the picture's file, empty when there are none.
    QByteArray originalJpeg() const { return jpeg_; }

    // For the writer: the file this page came from and its index there.
    std::shared_ptr<PdfSource> source() const { return source_; }
    int sourceIndex() const { return sourceIndex_; }

    PdfPage(std::shared_ptr<PdfSource> source, int index, QSizeF size);
    PdfPage(QImage picture, QByteArray jpeg);
    PdfPage(QByteArray jpeg, QSize pixels);

private:
    std::shared_ptr<PdfSource> source_;
    int sourceIndex_ = -1;
    QSizeF size_;
    QImage picture_;
    QByteArray jpeg_;
};

using PdfPagePtr = std::shared_ptr<PdfPage>;

// An ordered list of shared pages. Not itself thread-safe: one owner at a time
// (built on a worker, then handed to the main thread).
class PdfDocument {
public:
    PdfDocument() = default;

    // The document of a PDF file; none when the file cannot be read as PDF
    // (`problem` then says why).
    static std::shared_ptr<PdfDocument> open(const QString& path, QString* problem = nullptr);
    // The same from the file's bytes.
    static std::shared_ptr<PdfDocument> fromData(const QByteArray& bytes,
                                                 QString* problem = nullptr);

    int pageCount() const { return int(pages_.size()); }
    // The page at `index`, or null outside 0..count-1.
    PdfPagePtr pageAt(int index) const;
    // The index of `page` in this document, or -1.
    int indexOf(const PdfPagePtr& page) const;
    // Inserts at `index` (the count appends; outside 0..count is ignored); the other
    // pages keep their order.
    void insertPage(const PdfPagePtr& page, int index);
    void appendPage(const PdfPagePtr& page) { insertPage(page, pageCount()); }
    void removePageAt(int index);
    QList<PdfPagePtr> pages() const { return pages_; }

    // The document as PDF bytes; empty with `problem` set on failure.
    QByteArray data(QString* problem = nullptr) const;
    // The same with `stamps` laid over their pages.
    QByteArray data(const PdfStamps& stamps, QString* problem = nullptr) const;
    // Writes the document to `path` through a temporary file in the same folder that
    // is renamed over it, so a failed write leaves an existing file whole.
    bool write(const QString& path, QString* problem = nullptr) const;
    bool write(const QString& path, const PdfStamps& stamps, QString* problem = nullptr) const;

    // JPEG quality of opaque pictures that have no JPEG file of their own.
    static constexpr int kJpegQuality = 90;

private:
    QList<PdfPagePtr> pages_;
};

namespace PdfPictures {

// What a JPEG stream declares in its frame header; none when it is not a JPEG
// that a PDF can hold as it is (baseline or progressive, 8 bits, grey or RGB).
struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;
};
std::optional<JpegInfo> jpegInfo(const QByteArray& bytes);

// Whether any pixel of `picture` is less than fully opaque.
bool hasTransparency(const QImage& picture);

// A picture file as the page making wants it: decoded with its orientation applied,
// and its JPEG bytes when they show exactly those pixels.
struct Loaded {
    QImage picture;
    QByteArray jpeg;
};
std::optional<Loaded> readPictureFile(const QString& path);
std::optional<Loaded> readPictureData(const QByteArray& bytes);

} // namespace PdfPictures
