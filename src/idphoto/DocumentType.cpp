/*
 * Turns a document type into a paper size, a pixel canvas and a finished picture. The millimetres
 * in info() are the source for the rest: canvasSize() scales them, canvasPixels() rounds them and
 * fitOnCanvas() paints onto a canvas of that size. A type without an entry travels through as an
 * empty optional. squareCrop() needs no type.
 */
#include "DocumentType.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace IdPhoto {

std::optional<DocumentInfo> info(DocumentType type) {
    switch (type) {
    case DocumentType::passport:
        return DocumentInfo{QStringLiteral("Passport"), QStringLiteral("pass size"),
                            QStringLiteral("passport"), 35, 45};
    case DocumentType::panCard:
        return DocumentInfo{QStringLiteral("PAN Card"), QStringLiteral("pan size"),
                            QStringLiteral("pan"), 86, 54};
    case DocumentType::adharCard:
        return DocumentInfo{QStringLiteral("Aadhaar Card"), QStringLiteral("adhar size"),
                            QStringLiteral("aadhaar"), 86, 54};
    case DocumentType::driving:
        return DocumentInfo{QStringLiteral("Driving Licence"), QStringLiteral("driving size"),
                            QStringLiteral("driving"), 35, 45};
    case DocumentType::passportSize:
        return DocumentInfo{QStringLiteral("Passport Size Photo"), QStringLiteral("pasport size"),
                            QStringLiteral("square"), 51, 51};
    case DocumentType::none:
        break;
    }
    return std::nullopt;
}

// Matches the exact spelling, case included. Each type in kAllTypes needs an entry in info(),
// because the answer is dereferenced unchecked.
std::optional<DocumentType> fromOption(const QString& option) {
    for (DocumentType type : kAllTypes)
        if (info(type)->option == option)
            return type;
    return std::nullopt;
}

std::optional<QSizeF> canvasSize(DocumentType type) {
    const std::optional<DocumentInfo> i = info(type);
    if (!i)
        return std::nullopt;
    return QSizeF(i->widthMm * kDotsPerInch / 25.4, i->heightMm * kDotsPerInch / 25.4);
}

std::optional<QSize> canvasPixels(DocumentType type) {
    const std::optional<QSizeF> points = canvasSize(type);
    if (!points)
        return std::nullopt;
    return QSize(int(std::lround(points->width())), int(std::lround(points->height())));
}

void setPrintResolution(QImage& picture) {
    // QImage keeps its resolution per metre: 300 / 0.0254 = 11811.02, stored as 11811.
    const int dotsPerMeter = int(std::lround(kDotsPerInch / 0.0254));
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
}

std::optional<QImage> fitOnCanvas(const QImage& photo, DocumentType type) {
    const std::optional<QSize> size = canvasPixels(type);
    if (!size || photo.isNull() || photo.width() < 1 || photo.height() < 1)
        return std::nullopt;
    // Opaque: the photo is painted over white, and its PNG is RGB without an alpha channel.
    QImage canvas(*size, QImage::Format_RGB32);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::white);
    const double w = photo.width() / photo.devicePixelRatio();
    const double h = photo.height() / photo.devicePixelRatio();
    // The smaller ratio lets the whole photo fit: 1000 × 1000 on the 413 × 531 passport canvas
    // gives 0.413, so a 413 × 413 target at y = 59.
    const double s = std::min(size->width() / w, size->height() / h);
    // Whole pixels, so the photo's edges and the white bands stay crisp.
    const int tw = std::clamp(int(std::lround(w * s)), 1, size->width());
    // The lower bound keeps a very thin photo drawable: 10000 × 1 on the passport canvas rounds to
    // height 0 and is raised to 1.
    const int th = std::clamp(int(std::lround(h * s)), 1, size->height());
    const QRect target((size->width() - tw) / 2, (size->height() - th) / 2, tw, th);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage source = photo;
        source.setDevicePixelRatio(1.0);
        painter.drawImage(target, source);
    }
    setPrintResolution(canvas);
    return canvas;
}

std::optional<QImage> squareCrop(const QImage& picture) {
    // A 4000 × 3000 picture gives side 3000 at x = 500, y = 0; a null one gives side 0, which the
    // other overload refuses.
    const int side = std::min(picture.width(), picture.height());
    return squareCrop(picture, (picture.width() - side) / 2, (picture.height() - side) / 2, side);
}

std::optional<QImage> squareCrop(const QImage& picture, int x, int y, int side) {
    // Summed in 64 bits so that a huge offset cannot overflow and pass the check.
    if (picture.isNull() || side < 1 || x < 0 || y < 0 || qint64(x) + side > picture.width() ||
        qint64(y) + side > picture.height())
        return std::nullopt;
    QImage cropped = picture.copy(x, y, side, side);
    cropped.setDevicePixelRatio(1.0);
    return cropped;
}

} // namespace IdPhoto
