#include "Images.h"

#include "DisplayScale.h"
#include "ResourceBundle.h"

#include <QPainter>
#include <QSvgRenderer>

namespace Images {

namespace {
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
} // namespace

std::optional<QImage> named(const QString& name, QSize points) {
    bool svg = false;
    const auto path = locate(name, &svg);
    if (!path)
        return std::nullopt;
    const double scale = DisplayScale::scale();
    const QSize pixels = points * scale;
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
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
        natural.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF box((pixels.width() - natural.width()) / 2,
                         (pixels.height() - natural.height()) / 2, natural.width(),
                         natural.height());
        renderer.render(&p, box);
    } else {
        QImage picture(*path);
        if (picture.isNull())
            return std::nullopt;
        const QImage scaled =
            picture.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage((pixels.width() - scaled.width()) / 2, (pixels.height() - scaled.height()) / 2,
                    scaled);
    }
    p.end();
    out.setDevicePixelRatio(scale);
    return out;
}

std::optional<QImage> tinted(const QString& name, QSize points, const QColor& tint) {
    auto image = named(name, points);
    if (!image)
        return std::nullopt;
    QPainter p(&*image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(0, 0), image->size()), tint);
    return image;
}

QIcon icon(const QString& name, QSize points, const std::optional<QColor>& tint) {
    const auto image = tint ? tinted(name, points, *tint) : named(name, points);
    if (!image)
        return {};
    return QIcon(QPixmap::fromImage(*image));
}

} // namespace Images
