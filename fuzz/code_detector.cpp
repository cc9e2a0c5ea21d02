#include "FuzzSupport.h"
#include "platform/CodeDetector.h"
#include "scanning/PictureScan.h"

// Picture bytes as a picture scan reads them, searched by the code detector for every kind.
// The first byte picks the effort and whether a region of interest is given.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ensureApplication();
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    QString problem;
    const auto image = PictureScan::readPicture(Fuzz::bytes(data + 1, size - 1), &problem);
    if (!image)
        return 0;
    // Large pictures take the same paths, only more slowly: they are left to the other targets.
    if (qint64(image->width()) * image->height() > 1024 * 1024)
        return 0;
    const auto effort = (mode & 1) ? CodeDetector::Effort::Picture : CodeDetector::Effort::Frame;
    std::optional<QRectF> region;
    if (mode & 2)
        region = QRectF(image->width() / 4.0, image->height() / 4.0, image->width() / 2.0,
                        image->height() / 2.0);
    for (const DetectedCode& code : CodeDetector::detect(*image, CodeDetector::allKinds(), region,
                                                         effort))
        if (code.corners.size() != 4 && !code.corners.isEmpty())
            std::abort();
    return 0;
}
