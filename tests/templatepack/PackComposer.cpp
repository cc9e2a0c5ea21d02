/*
 * Draws QR codes in a template's colours and pictures, then reads them back to see whether they
 * still scan. drawCode paints the 300 × 300 code and serves both paths: composeStill sets its
 * result into a frame picture, while composeAnimated lays a bare version over the frames of a GIF
 * and passes them through GifCodec. The small JSON helpers turn a missing, null or mistyped entry
 * into an empty optional, so drawCode and composeStill fall back to defaults instead of throwing.
 * No state outlives a call, and the pictures are loaded afresh from the bundle each time.
 */
#include "PackComposer.h"

#include "components/GifCodec.h"
#include "support/QrRead.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <qrcodegen.hpp>

namespace PackComposer {

namespace {

constexpr int kCodeSize = 300;

// Treats a null value like a missing key. The pointer refers into the object passed in, so that
// object has to outlive it.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::string> text(const nlohmann::json& record, const char* part, const char* key) {
    const auto* p = member(record, part);
    const auto* v = p ? member(*p, key) : nullptr;
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

// An unnamed, missing or undecodable picture gives none alike, so the callers draw the template
// without it.
std::optional<QImage> picture(const QString& bundle, const std::optional<std::string>& name) {
    if (!name || name->empty())
        return std::nullopt;
    const auto path = pngPath(bundle, QString::fromStdString(*name));
    if (!path)
        return std::nullopt;
    QImage image(*path);
    if (image.isNull())
        return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The three 7 × 7 corner boxes; the bottom right corner has none. At size 21 the far boxes cover
// modules 14 to 20.
bool isFinder(int x, int y, int size) {
    auto in = [](int v, int lo) { return v >= lo && v < lo + 7; };
    return (in(x, 0) && in(y, 0)) || (in(x, size - 7) && in(y, 0)) || (in(x, 0) && in(y, size - 7));
}

// Paints in layers: background, modules, eye pictures, logo. With clearBackground the light
// modules stay transparent, and solidDark replaces the template's gradient; composeAnimated uses
// both.
QImage drawCode(const std::string& content, const nlohmann::json& record, const QString& bundle,
                const Options& options, bool clearBackground, const QColor* solidDark) {
    const auto logo = picture(bundle, text(record, "logo", "picName"));
    // Under a logo the code grows to at least version 4, whose error correction
    // makes up for the hidden modules of the shortest texts.
    const auto qr = qrcodegen::QrCode::encodeSegments(
        qrcodegen::QrSegment::makeSegments(content.c_str()), qrcodegen::QrCode::Ecc::HIGH,
        logo ? 4 : 1, 40, -1, false);
    const int size = qr.getSize();
    constexpr int quietModules = 2;
    // The quiet zone counts towards the 300 pixels. Version 1 has 21 modules, so a module is 300 /
    // 25 = 12 pixels and the origin 24; version 4 has 33, giving about 8.1 and 16.2.
    const double unit = double(kCodeSize) / (size + 2 * quietModules);
    const double origin = quietModules * unit;

    QImage image(kCodeSize, kCodeSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF whole(0, 0, kCodeSize, kCodeSize);

    if (!clearBackground) {
        if (const auto bg = picture(bundle, text(record, "background", "picName"))) {
            g.drawImage(whole, *bg);
        } else {
            // The default has eight digits, so colour() refuses it and the fill turns out white,
            // as for other malformed values. 00FFFFFF is tested beforehand because it would end up
            // white the same way instead of staying transparent.
            std::string colourText = text(record, "background", "color").value_or("FFFFFFFF");
            std::erase(colourText, '#');
            if (colourText != "00FFFFFF")
                g.fillRect(whole, colour(colourText).value_or(QColor(Qt::white)));
        }
    }

    QBrush dark(Qt::black);
    if (solidDark) {
        dark = QBrush(*solidDark);
    } else {
        const auto start = colour(text(record, "foreground", "startColor").value_or("000000"));
        const auto end = colour(text(record, "foreground", "endColor").value_or("000000"));
        // One malformed end drops the gradient altogether and leaves the modules black.
        if (start && end) {
            QLinearGradient gradient(whole.topLeft(), whole.bottomRight());
            gradient.setColorAt(0, *start);
            gradient.setColorAt(1, *end);
            dark = QBrush(gradient);
        }
    }

    // The logo's placement is in unit coordinates of the module area; every module
    // it touches is left out.
    QPainterPath logoArea;
    double inset = 2;
    if (logo) {
        if (options.logo == LogoPlacement::Square) {
            logoArea.addRect(QRectF(0.35, 0.35, 0.3, 0.3));
        } else {
            logoArea.addEllipse(QRectF(0.3, 0.3, 0.4, 0.4));
            inset = 8;
        }
        // Maps the unit square onto the modules without the quiet zone. At version 4 the square
        // from 0.35 to 0.65 spans modules 11.55 to 21.45, so columns and rows 11 to 21 are left
        // out.
        QTransform toPixels;
        toPixels.translate(origin, origin);
        toPixels.scale(size * unit, size * unit);
        logoArea = toPixels.map(logoArea);
    }
    auto hidden = [&](const QRectF& cell) { return logo && logoArea.intersects(cell); };

    const auto eye =
        options.eyePictures ? picture(bundle, text(record, "codeEye", "picName")) : std::nullopt;
    QPainterPath modules, eyes;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (!qr.getModule(x, y))
                continue;
            const QRectF cell(origin + x * unit, origin + y * unit, unit, unit);
            if (hidden(cell))
                continue;
            (eye && isFinder(x, y, size) ? eyes : modules).addRect(cell);
        }
    g.setPen(Qt::NoPen);
    // Merging the cells first leaves no inner edges between neighbours for antialiasing to blend.
    g.fillPath(modules.simplified(), dark);
    if (eye) {
        // The picture fills each finder's 7 × 7 box, ring and pupil alike.
        for (const QPoint corner : {QPoint(0, 0), QPoint(size - 7, 0), QPoint(0, size - 7)}) {
            const QRectF box(origin + corner.x() * unit, origin + corner.y() * unit, 7 * unit,
                             7 * unit);
            g.save();
            // Clipping to the dark finder modules keeps the light ring between the outer ring and
            // the pupil showing the background.
            g.setClipPath(eyes.intersected([&] {
                QPainterPath p;
                p.addRect(box);
                return p;
            }()));
            g.drawImage(box, *eye);
            g.restore();
        }
    }
    if (logo) {
        // The picture is smaller than the cleared area by the inset on each side. At version 4 the
        // square is about 80 pixels wide and its logo about 76.
        const QRectF box = logoArea.boundingRect().adjusted(inset, inset, -inset, -inset);
        g.save();
        g.setClipPath(logoArea);
        g.drawImage(box, *logo);
        g.restore();
    }
    g.end();
    return image;
}

QImage onWhite(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter g(&out);
    g.drawImage(0, 0, image);
    return out;
}

} // namespace

std::optional<QColor> colour(const std::string& text) {
    std::string s = text;
    if (!s.empty() && s.front() == '#')
        s.erase(0, 1);
    // Exactly six digits pass, so an eight-digit value with alpha is refused.
    if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return QColor(QString::fromStdString("#" + s));
}

// Drops the extension and looks for a PNG whatever the name ended in. Only the first folder is
// kept: "a/b/c.gif" tries "c.png", then "a/c.png".
std::optional<QString> pngPath(const QString& bundle, const QString& picName) {
    const QStringList parts = picName.split(QLatin1Char('/'));
    QString base = parts.last();
    if (const int dot = base.lastIndexOf(QLatin1Char('.')); dot >= 0)
        base.truncate(dot);
    QStringList candidates{bundle + QLatin1Char('/') + base + QStringLiteral(".png")};
    if (parts.size() >= 2)
        candidates << bundle + QLatin1Char('/') + parts.first() + QLatin1Char('/') + base +
                          QStringLiteral(".png");
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    return std::nullopt;
}

QImage composeStill(const std::string& content, const nlohmann::json& record, const QString& bundle,
                    const Options& options) {
    const QImage code = drawCode(content, record, bundle, options, false, nullptr);
    const auto frame = picture(bundle, text(record, "frame", "picName"));
    if (!frame)
        return onWhite(code);
    // A frame picture was found above, so this key exists; the const operator[] must not be used
    // on a missing one.
    const auto& f = record["frame"];
    auto edge = [&](const char* key, double fallback) {
        const auto* v = member(f, key);
        return v && v->is_number() ? std::clamp(v->get<double>(), 0.0, 1.0) : fallback;
    };
    const double w = frame->width(), h = frame->height();
    const double l = edge("frameLeft", 0), t = edge("frameTop", 0);
    // Keeping right and bottom at or beyond left and top rules out a negative size. A frame 600
    // pixels wide with edges 0.25 and 0.75 takes the code at x 150, 300 pixels wide, unscaled.
    const double r = std::max(edge("frameRight", 1), l), b = std::max(edge("frameBottom", 1), t);
    QImage canvas(frame->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter g(&canvas);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(0, 0, *frame);
    g.drawImage(QRectF(w * l, h * t, w * (r - l), h * (b - t)), code);
    g.end();
    return onWhite(canvas);
}

std::vector<QImage> composeAnimated(const std::string& content, const nlohmann::json& record,
                                    const QString& bundle) {
    // A missing or malformed start colour both end as black.
    const QColor ink = colour(text(record, "foreground", "startColor").value_or("000000"))
                           .value_or(QColor(Qt::black));
    // The overlay is a plain code: one colour on clear, no logo, no eye pictures.
    const QImage code = drawCode(content, nlohmann::json::object(), bundle, {}, true, &ink);
    const auto name = text(record, "background", "picName");
    if (!name)
        return {};
    // Each GIF frame with the code over it, and the whole animation written as a GIF
    // and read back, as a saved result is. The app composes at the display scale;
    // at scale 1 the modules are smaller and the check stricter.
    std::vector<GifFrame> composed;
    // The name is joined to the bundle as it stands, without pngPath's search.
    QImageReader reader(bundle + QLatin1Char('/') + QString::fromStdString(*name));
    QImage frame;
    while (reader.read(&frame)) {
        QImage out(frame.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter g(&out);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        g.drawImage(out.rect(), frame);
        // Set after the GIF frame is drawn, so only the code is translucent. Black ink over white
        // comes out at grey level 51.
        g.setOpacity(0.8);
        g.drawImage(out.rect(), code);
        g.end();
        composed.push_back({out, 100});
    }
    const auto bytes = GifCodec::encode(composed);
    // A failed encode or decode leaves the result empty, which callers have to treat as a failure.
    const auto decoded = bytes ? GifCodec::decode(*bytes) : std::nullopt;
    std::vector<QImage> frames;
    if (decoded)
        for (const GifFrame& f : *decoded)
            frames.push_back(f.image);
    return frames;
}

std::optional<std::string> decode(const QImage& image) {
    std::optional<QByteArray> agreed;
    for (QrReader reader : kQrReaders) {
        const std::optional<QByteArray> bytes = readQrBytes(image, reader);
        // One reader finding nothing, or differing from the one before, settles the answer as
        // none.
        if (!bytes || (agreed && *agreed != *bytes))
            return std::nullopt;
        agreed = bytes;
    }
    return agreed->toStdString();
}

} // namespace PackComposer
