#include "components/GifQRGenerator.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

QRectF fittedRect(const QSizeF& picture, const QRectF& area, GifQRGenerator::BackgroundFit fit) {
    using Fit = GifQRGenerator::BackgroundFit;
    if (fit == Fit::Stretch || picture.isEmpty())
        return area;
    QSizeF size = picture;
    if (fit != Fit::Center) {
        const double sx = area.width() / picture.width();
        const double sy = area.height() / picture.height();
        size *= fit == Fit::AspectFit ? std::min(sx, sy) : std::max(sx, sy);
    }
    QRectF rect(QPointF(), size);
    rect.moveCenter(area.center());
    return rect;
}

StyledQR::ModuleShape moduleShape(GifQRGenerator::PointShape shape) {
    using Kind = StyledQR::ModuleShape::Kind;
    switch (shape) {
    case GifQRGenerator::PointShape::Circle:
        return {Kind::Circle, 0.05, 0};
    case GifQRGenerator::PointShape::Diamond:
        return {Kind::Square, 0.15, 45};
    case GifQRGenerator::PointShape::Square:
        break;
    }
    return {Kind::Square, 0, 0};
}

} // namespace

GifQRGenerator::GifQRGenerator(QString content, TextEncoding encoding, QSize size)
    : content_(std::move(content)), encoding_(encoding), size_(size) {}

void GifQRGenerator::setBackgroundFit(int raw) {
    fit_ = raw >= 0 && raw <= int(BackgroundFit::AspectFill) ? BackgroundFit(raw)
                                                             : BackgroundFit::AspectFill;
}

void GifQRGenerator::setPointShape(int raw) {
    pointShape_ =
        raw >= 0 && raw <= int(PointShape::Diamond) ? PointShape(raw) : PointShape::Square;
}

std::optional<StyledQR::Document> GifQRGenerator::document(QString* error) const {
    std::optional<StyledQR::Document> doc;
    if (encoding_ == TextEncoding::Latin1) {
        const bool representable = std::all_of(content_.begin(), content_.end(),
                                               [](QChar c) { return c.unicode() <= 0xFF; });
        if (!representable) {
            setError(error, QStringLiteral("The text has characters that Latin-1 cannot hold"));
            return std::nullopt;
        }
        doc = StyledQR::Document::createFromBytes(content_.toLatin1(), level_, error);
    } else {
        doc = StyledQR::Document::create(content_, level_, error);
    }
    if (!doc)
        return std::nullopt;
    doc->setQuietZone(quietZone_);
    doc->setBackground(StyledQR::Fill::solid(background_));
    doc->setDarkModuleFill(StyledQR::Fill::solid(foreground_));
    doc->setDarkModuleShape(moduleShape(pointShape_));
    return doc;
}

std::optional<QImage> GifQRGenerator::generate(QString* error) const {
    std::optional<StyledQR::Document> doc = document(error);
    if (!doc)
        return std::nullopt;
    return doc->render(size_, error);
}

QImage GifQRGenerator::composeFrame(const QImage& background, const QImage& code) const {
    QImage canvas(size_, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = fittedRect(background.size(), canvas.rect(), fit_);
    painter.drawImage(target, background);
    if (veil_ > 0) {
        // Lighten the picture only where there is one; clear parts stay clear.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(target, QColor::fromRgbF(1, 1, 1, float(std::clamp(veil_, 0.0, 1.0))));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.drawImage(0, 0, code);
    painter.end();
    return canvas;
}

std::optional<QByteArray> GifQRGenerator::generateGif(const QByteArray& backgroundGif,
                                                      const AnimationOptions& options,
                                                      QString* error) const {
    QString reason;
    std::optional<GifAnimation> background = GifCodec::decodeAnimation(backgroundGif, 0.8, &reason);
    if (!background) {
        setError(error, QStringLiteral("The background GIF cannot be read: %1").arg(reason));
        return std::nullopt;
    }
    // The code is the same on every frame: draw it once.
    std::optional<QImage> code = generate(error);
    if (!code)
        return std::nullopt;

    std::vector<GifFrame> frames;
    const int delay = std::max(options.frameDelayMs, 0);
    auto compose = [&](const GifFrame& frame) {
        return GifFrame{composeFrame(frame.image, *code), delay};
    };
    if (options.multithreaded) {
        frames = QtConcurrent::blockingMapped<std::vector<GifFrame>>(background->frames, compose);
    } else {
        frames.reserve(background->frames.size());
        for (const GifFrame& frame : background->frames)
            frames.push_back(compose(frame));
    }
    background.reset(); // the decoded frames are no longer needed while encoding
    return GifCodec::encode(frames, options.gif, error);
}
