/*
 * Turns the names of bundle pictures into images at display resolution and keeps the finished
 * drawings in one shared cache. A miss in named leads to draw, which finds the file and renders an
 * SVG or scales a PNG onto a transparent canvas. The tinted variant recolours what named returns
 * and caches it under a key of its own. Failures are not cached, so a name that cannot be drawn is
 * looked up again on each call.
 */
#include "Images.h"

#include "Dispatch.h"
#include "DisplayScale.h"
#include "Log.h"
#include "PictureBytes.h"
#include "ResourceBundle.h"

#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace Images {

namespace {
std::optional<QImage> readChecked(QImageReader& reader, const QString& path, const char* format,
                                  QString* problem) {
    // With a format named, detection by content is off, so a file of another type is refused
    // instead of being decoded as whatever it looks like.
    if (format)
        reader.setAutoDetectImageFormat(false);
    if (!reader.canRead()) { // also spares the decoder's complaints about a broken header
        if (problem)
            *problem = reader.errorString();
        return std::nullopt;
    }
    const QSize size = reader.size(); // from the header, nothing decoded yet
    // Both limits are needed: 4096 x 1024 is exactly the permitted area and passes, 4096 x 1025
    // fails on area, and 5000 x 10 fails on its side. The product is taken in 64 bits so that it
    // cannot overflow. A format that gives no size up front skips this check and goes on to the
    // decoder.
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
                           qint64(size.width()) * size.height() > kMaxPicturePixels)) {
        const QString reason =
            QStringLiteral("%1 x %2 pixels (at most %3 a side and %4 in all)")
                .arg(size.width())
                .arg(size.height())
                .arg(kMaxPictureSide)
                .arg(kMaxPicturePixels);
        Log::line(QStringLiteral("❌ Picture too large, left out: ") + path + QStringLiteral(" is ") +
                  reason);
        if (problem)
            *problem = reason;
        return std::nullopt;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (problem)
            *problem = reader.errorString();
        return std::nullopt;
    }
    return image;
}
} // namespace

std::optional<QImage> readBundlePicture(const QString& path, const char* format,
                                        QString* problem) {
    const std::optional<QByteArray> bytes = PictureBytes::readFile(path, problem);
    if (!bytes)
        return std::nullopt;
    return readBundlePictureData(*bytes, path, format, problem);
}

std::optional<QImage> readBundlePictureData(const QByteArray& bytes, const QString& label,
                                            const char* format, QString* problem) {
    PictureBytes::Reader mended(bytes, format);
    return readChecked(mended.reader, label, format, problem);
}

namespace {
// Writes isSvg only when a file is found, so the caller must test the result before relying on the
// flag.
std::optional<QString> locate(const QString& name, bool* isSvg) {
    const ResourceBundle bundle = ResourceBundle::main();
    if (auto p = bundle.path(name, QStringLiteral("svg"), QStringLiteral("images"))) {
        *isSvg = true;
        return p;
    }
    if (auto p = bundle.path(name, QStringLiteral("png"), QStringLiteral("images"))) {
        *isSvg = false;
        return p;
    }
    if (auto p = bundle.path(name, QStringLiteral("svg"), QStringLiteral("symbols"))) {
        *isSvg = true;
        return p;
    }
    return std::nullopt;
}

// Screens draw these pictures in every paint (a tab button during its grow animation, the
// scan button on every press); the bundle is read-only, so each drawing is made once.
MemoryCache<QString, QImage>& drawn() {
    static MemoryCache<QString, QImage> cache(64);
    return cache;
}

// Holds everything the pixels depend on. At scale 2, a 24 x 24 "star" has the key "star|24x24@2|",
// and in opaque red "star|24x24@2|#ffff0000". Leaving out the scale would return drawings of the
// wrong resolution after it changes.
QString cacheKey(const QString& name, QSize points, const std::optional<QColor>& tint) {
    return name + QLatin1Char('|') + QString::number(points.width()) + QLatin1Char('x') +
           QString::number(points.height()) + QLatin1Char('@') +
           QString::number(DisplayScale::scale()) + QLatin1Char('|') +
           (tint ? tint->name(QColor::HexArgb) : QString());
}

std::optional<QImage> draw(const QString& name, QSize points);
} // namespace

std::optional<QImage> named(const QString& name, QSize points) {
    const QString key = cacheKey(name, points, std::nullopt);
    if (auto cached = drawn().object(key))
        return cached;
    auto image = draw(name, points);
    if (image)
        drawn().insert(key, *image);
    return image;
}

namespace {
std::optional<QImage> draw(const QString& name, QSize points) {
    bool svg = false;
    const auto path = locate(name, &svg);
    if (!path)
        return std::nullopt;
    const double scale = DisplayScale::scale();
    // QSize rounds each side to whole pixels: 25 points at scale 1.5 give 38.
    const QSize pixels = points * scale;
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which would show in the margins and through
    // transparent parts.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (svg) {
        QSvgRenderer renderer(*path);
        if (!renderer.isValid())
            return std::nullopt;
        // Aspect fit inside the requested box.
        QSizeF natural = renderer.defaultSize();
        // A 48 x 24 drawing in a 40 x 40 box becomes 40 x 20, and the box below starts at y = 10
        // to centre it.
        natural.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF box((pixels.width() - natural.width()) / 2,
                         (pixels.height() - natural.height()) / 2, natural.width(),
                         natural.height());
        renderer.render(&p, box);
    } else {
        const std::optional<QImage> picture = readBundlePicture(*path, "PNG");
        if (!picture)
            return std::nullopt;
        const QImage scaled = picture->scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage((pixels.width() - scaled.width()) / 2, (pixels.height() - scaled.height()) / 2,
                    scaled);
    }
    p.end();
    // Set last because everything above is measured in device pixels. A painter opened on an image
    // that already had the ratio would apply the scale a second time.
    out.setDevicePixelRatio(scale);
    return out;
}
} // namespace

std::optional<QImage> tinted(const QString& name, QSize points, const QColor& tint) {
    const QString key = cacheKey(name, points, tint);
    if (auto cached = drawn().object(key))
        return cached;
    auto image = named(name, points);
    if (!image)
        return std::nullopt;
    // The image still shares its pixels with the untinted entry in the cache. Opening a painter on
    // it detaches it first, so that entry keeps its own colours.
    QPainter p(&*image);
    // SourceIn replaces the colour but multiplies the tint's alpha by the alpha already there, so
    // soft edges stay soft and transparent areas stay empty.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The size is in device pixels while the painter counts in points. At scale 2 a 24-point image
    // is filled with a 48 x 48 rectangle, and the excess is clipped.
    p.fillRect(QRect(QPoint(0, 0), image->size()), tint);
    p.end();
    drawn().insert(key, *image);
    return image;
}

QIcon icon(const QString& name, QSize points, const std::optional<QColor>& tint) {
    const auto image = tint ? tinted(name, points, *tint) : named(name, points);
    if (!image)
        return {};
    return QIcon(QPixmap::fromImage(*image));
}

} // namespace Images
