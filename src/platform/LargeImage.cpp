/*
 * Allocates the pixels of large 32-bit images on 2 MB boundaries and leaves other requests, or a
 * failed allocation, to QImage. The image owns the buffer through its cleanup function, which
 * frees it when the last copy sharing it goes.
 */
#include "LargeImage.h"

#include <cstdlib>
#include <sys/mman.h>

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

QImage newLargeImage(QSize size, QImage::Format format) {
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(std::max(0, size.height()));
    if (size.isEmpty() || QImage::toPixelFormat(format).bitsPerPixel() != 32 || bytes < 4 * kHugePage)
        return QImage(size, format);
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = nullptr;
    if (posix_memalign(&memory, kHugePage, rounded) != 0)
        return QImage(size, format);
    madvise(memory, rounded, MADV_HUGEPAGE);
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), bytesPerLine, format,
                  [](void* p) { std::free(p); }, memory);
}
