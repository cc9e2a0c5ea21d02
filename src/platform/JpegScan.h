#pragma once

#include <QByteArrayView>
#include <optional>

// One pass over a JPEG file's markers and entropy-coded data, as far as a decoder would go
// before drawing a pixel: the frame header, the Exif orientation, every scan's header, the
// end of image, and whether the coded data can hold the blocks the frame claims (each 8 × 8
// block takes at least a bit). A header claiming 65500 × 65500 over 16 × 16 pixels of data is
// refused here; a PDF reader would call such a file corrupt.
namespace JpegScan {

struct Info {
    int width = 0;
    int height = 0;
    int components = 0;  // 1 grey, 3 colour
    int orientation = 1; // Exif orientation, 1 when none is given
};

// What the file holds when a PDF can carry it as it is (baseline, extended or progressive
// Huffman, 8 bits, grey or colour, complete); none otherwise.
std::optional<Info> scan(QByteArrayView bytes);

} // namespace JpegScan
