// zbar's C++ wrappers clash with names defined by Qt and ZXing headers: it goes first.
#include <zbar.h>

#include "QrRead.h"

#include <QPainter>
#include <ZXing/ReadBarcode.h>
#include <memory>

namespace {

// Every pixel of the picture, whatever its device pixel ratio (a painter would draw a
// picture of ratio 2 at half its pixel size).
QImage onWhite(const QImage& picture, QImage::Format format) {
    QImage flat(picture.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the white must be laid down before anything is
    // blended over it.
    flat.fill(Qt::white);
    QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pixels.setDevicePixelRatio(1);
    QPainter painter(&flat);
    painter.drawImage(0, 0, pixels);
    // The painter has to let go of `flat` before the picture is converted and returned.
    painter.end();
    return flat.convertToFormat(format);
}

// Both forms of one scan's result, so that readQrBytes and readQrWith can share read() and each
// take the half it needs.
struct Reading {
    QByteArray bytes;
    QString text;
};

std::optional<Reading> readWithZXing(const QImage& picture) {
    // RGBX8888 keeps its bytes in the order R, G, B, X on every platform, which is the layout
    // named to ZXing below.
    const QImage flat = onWhite(picture, QImage::Format_RGBX8888);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    // The view only points into the pixels of `flat`, so `flat` must live until ReadBarcode is
    // done. Passing bytesPerLine lets rows have padding.
    const ZXing::ImageView view(flat.constBits(), flat.width(), flat.height(),
                                ZXing::ImageFormat::RGBX, int(flat.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    const ZXing::ByteArray& bytes = result.bytes();
    // The bytes are copied, because `result` owns them and ends with this function.
    return Reading{QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                   QString::fromStdString(result.text())};
}

std::optional<Reading> readWithZbar(const QImage& picture) {
    const QImage grey = onWhite(picture, QImage::Format_Grayscale8);
    // zbar wants rows without padding.
    QByteArray pixels;
    // Widening before the multiplication keeps the product from overflowing an int.
    pixels.reserve(qsizetype(grey.width()) * grey.height());
    for (int y = 0; y < grey.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());

    // The deleters free the scanner and the image on each way out, including the early return when
    // nothing is found.
    std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t*)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    // Order matters: ZBAR_NONE addresses every symbology, so all are switched off first and QR
    // codes switched on after. The other way round would disable QR codes too.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);

    std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t*)> image(
        zbar::zbar_image_create(), zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), unsigned(grey.width()), unsigned(grey.height()));
    // The null handler leaves the buffer with `pixels`. It is declared before `image`, so it is
    // destroyed after it and the data stays valid throughout the scan.
    zbar::zbar_image_set_data(image.get(), pixels.constData(), unsigned(pixels.size()), nullptr);
    // The scan answers the number of symbols found: 0 means none and a negative number an error,
    // and both count as no reading.
    if (zbar::zbar_scan_image(scanner.get(), image.get()) <= 0)
        return std::nullopt;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image.get()); symbol;
         symbol = zbar::zbar_symbol_next(symbol))
        if (zbar::zbar_symbol_get_type(symbol) == zbar::ZBAR_QRCODE) {
            // The length is passed explicitly because binary data may contain zero bytes, where a
            // C string would stop. The copy also outlives the image that owns the symbol.
            const QByteArray bytes(zbar::zbar_symbol_get_data(symbol),
                                   qsizetype(zbar::zbar_symbol_get_data_length(symbol)));
            return Reading{bytes, QString::fromUtf8(bytes)};
        }
    return std::nullopt;
}

std::optional<Reading> read(const QImage& picture, QrReader reader) {
    // A null picture has no pixels to paint or scan, so it is answered as no code before either
    // decoder starts.
    if (picture.isNull())
        return std::nullopt;
    return reader == QrReader::ZXing ? readWithZXing(picture) : readWithZbar(picture);
}

} // namespace

const char* qrReaderName(QrReader reader) {
    return reader == QrReader::ZXing ? "ZXing" : "zbar";
}

std::optional<QByteArray> readQrBytes(const QImage& picture, QrReader reader) {
    if (const auto reading = read(picture, reader))
        return reading->bytes;
    return std::nullopt;
}

std::optional<QString> readQrWith(QrReader reader, const QImage& picture) {
    if (const auto reading = read(picture, reader))
        return reading->text;
    return std::nullopt;
}

bool everyReaderReads(const QImage& picture, const QString& text) {
    const QByteArray expected = text.toUtf8();
    // An empty optional differs from any byte array, so a reader that finds nothing fails the
    // check even when `text` is empty.
    for (QrReader reader : kQrReaders)
        if (readQrBytes(picture, reader) != expected)
            return false;
    return true;
}
