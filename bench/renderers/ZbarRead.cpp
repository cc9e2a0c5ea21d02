/*
 * Flattens a picture onto white, turns it into tightly packed 8-bit grey and hands it to a zbar
 * scanner that has only QR codes enabled. The first symbol found is the answer; a picture without
 * one gives no value.
 */
#include <QImage>
#include <QPainter>
#include <QString>
#include <optional>
#include <vector>
#include <zbar.h>

// The QR code zbar reads in a picture shown on white, its bytes taken as UTF-8 (binary
// mode: zbar guesses no character set).
std::optional<QString> readWithZbar(const QImage& picture) {
    QImage flat(picture.size(), QImage::Format_ARGB32_Premultiplied);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, picture);
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    std::vector<uchar> bytes;
    bytes.reserve(size_t(grey.width()) * size_t(grey.height()));
    // Copied row by row because QImage may pad its scan lines to four bytes, while Y800 data has
    // exactly width bytes a row: a 301-pixel row takes 304 bytes in the QImage.
    for (int y = 0; y < grey.height(); ++y)
        bytes.insert(bytes.end(), grey.constScanLine(y), grey.constScanLine(y) + grey.width());
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    zbar::Image image(unsigned(grey.width()), unsigned(grey.height()), "Y800", bytes.data(),
                      bytes.size());
    if (scanner.scan(image) <= 0)
        return std::nullopt;
    for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol)
        return QString::fromUtf8(QByteArray::fromStdString(symbol->get_data()));
    return std::nullopt;
}
