#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// A PDF of picture pages written front to back as the pages come, each page's bytes going
// out and freed before the next: memory stays that of one page whatever the page count.
// The writer keeps only each object's offset.
class PdfStreamWriter {
public:
    // One page's picture ready for the file: JPEG bytes (DCTDecode) or Flate-compressed 8-bit
    // samples with an optional Flate-compressed soft mask.
    struct Picture {
        int width = 0;
        int height = 0;
        bool grey = false;
        bool jpeg = false;
        QByteArray data;
        QByteArray mask; // Flate-compressed alpha; empty when opaque
        QSizeF points;   // the page's size
    };

    // `sink` takes the bytes in order and answers false when they could not be written.
    explicit PdfStreamWriter(std::function<bool(const QByteArray&)> sink);

    bool addPage(const Picture& picture);
    // The page tree, the cross-reference table and the trailer; the file is complete after it.
    bool finish();
    int pageCount() const { return int(pages_.size()); }
    qint64 bytesWritten() const { return offset_; }

    // JPEG quality of pictures that have no JPEG file of their own.
    static constexpr int kJpegQuality = 90;

    // A decoded picture made ready for a page of `points` (its own size in points when
    // empty): JPEG when it is opaque (grey when its format is), otherwise lossless with its
    // alpha as a soft mask. Safe on any thread; none with `problem` set on failure.
    static std::optional<Picture> encode(const QImage& picture, QSizeF points = {},
                                         QString* problem = nullptr);

    // JPEG file bytes a PDF can hold as they are, checked in one pass as far as a decoder
    // would find them wanting; none when they must be decoded and written anew instead.
    static std::optional<Picture> passThrough(const QByteArray& jpeg);

private:
    bool put(const QByteArray& bytes);
    int newObject();
    bool beginObject(int number);

    std::function<bool(const QByteArray&)> sink_;
    std::vector<qint64> offsets_{0, 0, 0}; // objects 1 (catalog) and 2 (page tree) reserved
    std::vector<int> pages_;
    qint64 offset_ = 0;
    bool failed_ = false;
};
