#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <ZXing/ReadBarcode.h>
#include <optional>

// Reads the QR code in a picture as a phone shows it: transparent areas count as white.
// None when no code is found.
inline std::optional<QString> readQr(const QImage& picture) {
    if (picture.isNull())
        return std::nullopt;
    QImage flat(picture.size(), QImage::Format_RGBA8888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    painter.end();
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::ImageView view(flat.constBits(), flat.width(), flat.height(),
                                ZXing::ImageFormat::RGBX, int(flat.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}
