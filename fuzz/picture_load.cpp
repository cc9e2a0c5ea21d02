#include "FuzzSupport.h"
#include "components/AdServerComponent.h"
#include "platform/ImagePicker.h"
#include "platform/Images.h"
#include "platform/PdfDocument.h"
#include "scanning/PictureScan.h"

// PNG and JPEG bytes through each way the app loads a picture: the resource bundle's
// reader, the photo picker, page making for PDFs (with its JPEG header reading), the
// picture scan and advertisement pictures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ensureApplication();
    const QByteArray bytes = Fuzz::bytes(data, size);
    QString problem;
    (void)Images::readBundlePictureData(bytes, QStringLiteral("fuzz"), nullptr, &problem);
    (void)Images::readBundlePictureData(bytes, QStringLiteral("fuzz.png"), "PNG", &problem);
    (void)DesktopImagePicker::readPictureData(bytes, &problem);
    if (const auto loaded = PdfPictures::readPictureData(bytes)) {
        (void)PdfPictures::hasTransparency(loaded->picture);
        if (!loaded->jpeg.isEmpty()) {
            // Bytes kept for a page must be JPEG that a PDF holds as it is.
            const auto info = PdfPictures::jpegInfo(loaded->jpeg);
            if (info) {
                const auto page = PdfPage::fromJpegData(loaded->jpeg);
                if (page)
                    (void)page->thumbnail(QSizeF(32, 32));
            }
        }
    }
    (void)PdfPictures::jpegInfo(bytes);
    (void)PictureScan::readPicture(bytes, &problem);
    (void)AdServerComponent::decodePicture(bytes, &problem);
    return 0;
}
