#include "FuzzSupport.h"
#include "platform/JpegScan.h"

#include <QBuffer>
#include <QImageReader>

// A JPEG handed to `pdf`, checked before it is copied into a PDF as it is. What the scan
// takes must have headers a decoder reads, at the size the scan found. (Its coded data may
// still be damaged; viewers draw what they can of that, so a full decode is not asked.)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ensureApplication();
    const QByteArray bytes = Fuzz::bytes(data, size);
    const std::optional<JpegScan::Info> info = JpegScan::scan(bytes);
    if (!info)
        return 0;
    if (info->width <= 0 || info->height <= 0 || (info->components != 1 && info->components != 3) ||
        info->orientation < 1 || info->orientation > 8)
        std::abort();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPEG");
    if (reader.size() != QSize(info->width, info->height))
        std::abort();
    return 0;
}
