// Reading picture files, apart from the picker's dialog so that the command-line jobs that
// read pictures do not load the widgets.
#include "ImagePicker.h"
#include "PictureBytes.h"

#include <QImageReader>

namespace {

QString tooLarge(QSize size) {
    return QStringLiteral("the picture is too large (%1 × %2 pixels)")
        .arg(size.width())
        .arg(size.height());
}

bool isTooLarge(QSize size) {
    return size.isValid() && qint64(size.width()) * size.height() > DesktopImagePicker::kMaxPixels;
}

} // namespace

std::optional<QImage> DesktopImagePicker::readPicture(const QString& path, QString* problem) {
    const std::optional<QByteArray> bytes = PictureBytes::readFile(path, problem);
    if (!bytes)
        return std::nullopt;
    return readPictureData(*bytes, problem);
}

std::optional<QImage> DesktopImagePicker::readPictureData(const QByteArray& bytes, QString* problem,
                                                          int divisor) {
    PictureBytes::Reader mended(bytes);
    QImageReader& reader = mended.reader;
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (isTooLarge(size)) {
        if (problem)
            *problem = tooLarge(size);
        return std::nullopt;
    }
    // The size as stored, before the orientation tag turns it; rounded up as libjpeg does.
    if (divisor > 1 && size.isValid())
        reader.setScaledSize(
            QSize((size.width() + divisor - 1) / divisor, (size.height() + divisor - 1) / divisor));
    QImage picture = reader.read();
    if (picture.isNull()) {
        if (problem)
            *problem = reader.errorString();
        return std::nullopt;
    }
    return picture;
}

std::optional<QSize> DesktopImagePicker::pictureSize(const QByteArray& bytes, QString* problem) {
    PictureBytes::Reader mended(bytes);
    QImageReader& reader = mended.reader;
    QSize size = reader.size();
    if (!size.isValid()) {
        // A format that tells its size only by decoding: decode it.
        const std::optional<QImage> picture = readPictureData(bytes, problem);
        return picture ? std::optional(picture->size()) : std::nullopt;
    }
    if (isTooLarge(size)) {
        if (problem)
            *problem = tooLarge(size);
        return std::nullopt;
    }
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}
