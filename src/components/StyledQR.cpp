/*
 * Encodes text into a grid of modules with libqrencode and paints that grid into an image.
 * Document::create goes through encode, which copies the modules out of the library's result;
 * setLogo may run encode again for a larger version. render maps modules to pixels through Grid,
 * gathers the visible dark ones into rectangles and hands these to a Fill, which knows how to
 * colour them. The order of painting is background, modules and eyes, then the logo on top.
 * Failures come back as an empty optional, with a text in the error string if the caller passed
 * one.
 */
#include "components/StyledQR.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <qrencode.h>

namespace StyledQR {

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// The switch has no default, so a compiler can warn when a level is added; H leaves by the last
// return.
QRecLevel toLevel(ErrorCorrection level) {
    switch (level) {
    case ErrorCorrection::L:
        return QR_ECLEVEL_L;
    case ErrorCorrection::M:
        return QR_ECLEVEL_M;
    case ErrorCorrection::Q:
        return QR_ECLEVEL_Q;
    case ErrorCorrection::H:
        break;
    }
    return QR_ECLEVEL_H;
}

struct QRcodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
struct QRinputFree {
    void operator()(QRinput* input) const { QRinput_free(input); }
};
using QRcodePointer = std::unique_ptr<QRcode, QRcodeFree>;
using QRinputPointer = std::unique_ptr<QRinput, QRinputFree>;

// A picture laid over `area` so that it covers it, centred, without distortion.
QRectF coverRect(const QSizeF& picture, const QRectF& area) {
    // The larger ratio wins, so one axis fits and the other overhangs: a 200×100 picture over a
    // 100×100 area keeps scale 1 and sticks out 50 on the left and right. Neither side of the
    // picture may be zero.
    const double scale = std::max(area.width() / picture.width(), area.height() / picture.height());
    QSizeF size = picture * scale;
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// The smaller ratio wins here, so the whole picture stays inside: 200×100 in a 100×100 area
// becomes 100×50, with 25 free above and below.
QRectF fitRect(const QSizeF& picture, const QRectF& area) {
    const double scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    QSizeF size = picture * scale;
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// The pixel grid of a drawn code. Module edges fall on whole pixels so that neighbouring
// modules meet without seams; modules differ by at most one pixel in size.
class Grid {
public:
    // The square is centred with integer division, so an odd leftover pixel goes to the right or
    // bottom. origin_ is computed from side_, so side_ has to stay declared before it.
    Grid(QSize picture, int modules, int quietZone)
        : modules_(modules), quietZone_(quietZone), total_(modules + 2 * quietZone),
          side_(std::min(picture.width(), picture.height())),
          origin_((picture.width() - side_) / 2, (picture.height() - side_) / 2) {}

    int side() const { return side_; }
    int total() const { return total_; }

    // Rectangle of modules [x0, x1) × [y0, y1) in code coordinates (quiet zone excluded).
    QRectF span(int x0, int y0, int x1, int y1) const {
        return QRectF(QPointF(edge(origin_.x(), x0), edge(origin_.y(), y0)),
                      QPointF(edge(origin_.x(), x1), edge(origin_.y(), y1)));
    }
    QRectF codeArea() const { return span(0, 0, modules_, modules_); }

private:
    // Each edge is rounded from its own index and not added up from module widths, so errors do
    // not pile up and neighbours share the same edge. With 21 modules, a quiet zone of 2 and 110
    // pixels, edges 0, 1 and 2 land on 9, 13 and 18, giving modules of 4 and 5 pixels.
    double edge(int origin, int index) const {
        return origin + std::round(double(index + quietZone_) * side_ / total_);
    }

    int modules_, quietZone_, total_, side_;
    QPoint origin_;
};

// An eye's ring as four bands around `inner`, and its pupil.
void addEye(std::vector<QRectF>& rects, const QRectF& outer, const QRectF& inner,
            const QRectF& pupil) {
    // The top and bottom bands take the full width and the side bands fill just the height between
    // them. No two rectangles overlap, so a translucent fill is not laid twice at the corners.
    rects.push_back(QRectF(outer.topLeft(), QPointF(outer.right(), inner.top())));
    rects.push_back(QRectF(QPointF(outer.left(), inner.bottom()), outer.bottomRight()));
    rects.push_back(QRectF(QPointF(outer.left(), inner.top()), inner.bottomLeft()));
    rects.push_back(QRectF(inner.topRight(), QPointF(outer.right(), inner.bottom())));
    rects.push_back(pupil);
}

} // namespace

// ---- Fill --------------------------------------------------------------------------------

Fill Fill::solid(const QColor& color) {
    Fill fill;
    fill.kind_ = Kind::Solid;
    // An invalid colour turns into black, while a transparent one is valid and stays, which is
    // what clear() relies on.
    fill.color_ = color.isValid() ? color : QColor(Qt::black);
    return fill;
}

Fill Fill::image(const QImage& picture) {
    Fill fill;
    fill.kind_ = Kind::Image;
    fill.picture_ = picture;
    return fill;
}

std::optional<Fill> Fill::linearGradient(std::vector<GradientStop> stops, QPointF start,
                                         QPointF end, QString* error) {
    if (stops.size() < 2) {
        setError(error, QStringLiteral("A gradient needs at least two colour stops"));
        return std::nullopt;
    }
    for (size_t i = 0; i < stops.size(); ++i) {
        const GradientStop& stop = stops[i];
        if (!stop.color.isValid()) {
            setError(error, QStringLiteral("Gradient stop %1 has no valid colour").arg(i));
            return std::nullopt;
        }
        // The range test is written as a negation so that a NaN position fails too, since its
        // comparisons are false. Equal neighbouring positions pass.
        if (!(stop.position >= 0 && stop.position <= 1) ||
            (i > 0 && stop.position < stops[i - 1].position)) {
            setError(error, QStringLiteral("Gradient stop %1 is at %2; stops must rise from 0 to 1")
                                .arg(i)
                                .arg(stop.position));
            return std::nullopt;
        }
    }
    const bool finite = std::isfinite(start.x()) && std::isfinite(start.y()) &&
                        std::isfinite(end.x()) && std::isfinite(end.y());
    if (!finite || start == end) {
        setError(error, QStringLiteral("A gradient needs two distinct, finite end points"));
        return std::nullopt;
    }
    Fill fill;
    fill.kind_ = Kind::LinearGradient;
    fill.start_ = start;
    fill.end_ = end;
    fill.stops_ = std::move(stops);
    // Gives color() a meaningful answer for a gradient as well; paint uses the stops instead.
    fill.color_ = fill.stops_.front().color;
    return fill;
}

std::optional<Fill> Fill::linearGradient(const QColor& from, const QColor& to, QPointF start,
                                         QPointF end, QString* error) {
    return linearGradient({{0, from}, {1, to}}, start, end, error);
}

// The rectangles say where to paint and `area` says how the fill is stretched, so many separate
// modules show parts of one continuous gradient or picture. The painter's state is saved and put
// back around the work.
void Fill::paint(QPainter& painter, const std::vector<QRectF>& rects, const QRectF& area) const {
    if (rects.empty())
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    switch (kind_) {
    case Kind::Solid:
        if (color_.alpha() > 0) {
            painter.setBrush(color_);
            painter.drawRects(rects.data(), int(rects.size()));
        }
        break;
    case Kind::LinearGradient: {
        // Turns a unit-square point into painter coordinates: (0.5, 1) in an area at (10, 10)
        // sized 100×100 becomes (60, 110).
        auto at = [&](QPointF unit) {
            return QPointF(area.left() + unit.x() * area.width(),
                           area.top() + unit.y() * area.height());
        };
        QLinearGradient gradient(at(start_), at(end_));
        for (const GradientStop& stop : stops_)
            gradient.setColorAt(stop.position, stop.color);
        painter.setBrush(gradient);
        painter.drawRects(rects.data(), int(rects.size()));
        break;
    }
    case Kind::Image:
        // An empty picture or area would put a zero into coverRect's scaling. The break leaves the
        // switch, not the method, so restore still runs.
        if (picture_.isNull() || area.isEmpty())
            break;
        QRegion region;
        for (const QRectF& rect : rects)
            region += rect.toAlignedRect();
        // The picture is drawn once over the whole area and the clip lets it through just at the
        // rectangles. Intersecting keeps a clip the caller has already set.
        painter.setClipRegion(region, Qt::IntersectClip);
        painter.drawImage(coverRect(picture_.size(), area), picture_);
        break;
    }
    painter.restore();
}

// ---- Document ----------------------------------------------------------------------------

QString errorCorrectionName(ErrorCorrection level) {
    // Indexed by the enum's value, so the order here must match the order in ErrorCorrection.
    static const char* const names[] = {"L", "M", "Q", "H"};
    return QString::fromLatin1(names[int(level)]);
}

std::optional<Document> Document::encode(const QByteArray& utf8, ErrorCorrection level,
                                         QString* error, int minVersion) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as ASCII.
    const bool ascii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; });
    // The level asked for is kept exactly, even where a higher one would fit; the version
    // is the smallest from `minVersion` up that holds the text.
    errno = 0;
    QRcodePointer code;
    // QRcode_encodeString takes a C string and would stop at a zero byte, so text holding one goes
    // the other way, where the length is passed.
    if (ascii && !utf8.isEmpty() && !utf8.contains('\0')) {
        // Split into numeric, alphanumeric and byte runs, which pack tighter than bytes alone.
        code.reset(QRcode_encodeString(utf8.constData(), minVersion, toLevel(level), QR_MODE_8, 1));
    } else {
        // An empty text is a code without data segments.
        QRinputPointer input(QRinput_new2(minVersion, toLevel(level)));
        // The ECI header has to come before the data it describes. Plain ASCII skips it, as its
        // bytes mean the same in UTF-8.
        const bool filled =
            input && (ascii || QRinput_appendECIheader(input.get(), 26) == 0) && // UTF-8
            (utf8.isEmpty() ||
             QRinput_append(input.get(), QR_MODE_8, int(utf8.size()),
                            reinterpret_cast<const unsigned char*>(utf8.constData())) == 0);
        if (filled)
            code.reset(QRcode_encodeInput(input.get()));
    }
    if (!code) {
        // libqrencode tells its reason through errno, which is cleared before the calls so that an
        // older value is not mistaken for it. ERANGE means too much text.
        if (errno == ERANGE)
            setError(error, QStringLiteral("Text of %1 bytes does not fit in any QR code version "
                                           "at error-correction level %2")
                                .arg(utf8.size())
                                .arg(errorCorrectionName(level)));
        else
            setError(error, QStringLiteral("The QR code cannot be made: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    Document doc;
    doc.text_ = utf8;
    doc.version_ = code->version;
    doc.size_ = code->width;
    doc.level_ = level;
    auto modules = std::make_shared<std::vector<bool>>(size_t(doc.size_) * size_t(doc.size_));
    // Only the lowest bit of a libqrencode module byte tells dark from light; the other bits
    // describe the module's role.
    for (size_t i = 0; i < modules->size(); ++i)
        (*modules)[i] = code->data[i] & 1;
    doc.modules_ = std::move(modules);
    return doc;
}

std::optional<Document> Document::create(const QString& text, ErrorCorrection level,
                                         QString* error) {
    return encode(text.toUtf8(), level, error, 1);
}

// Takes over just what a new encoding changes; text, level, fills and logo stay. The grid pointer
// is replaced, not written through, so copies of this document keep their old modules.
void Document::adoptModules(const Document& other) {
    version_ = other.version_;
    size_ = other.size_;
    modules_ = other.modules_;
}

void Document::setLogo(std::optional<Logo> logo) {
    logo_ = std::move(logo);
    // The logo is stored in every case, but the code grows only when modules will really be hidden
    // and the version is still too small.
    if (!logo_ || !logo_->hidesModules || logo_->clipPath.isEmpty() ||
        version_ >= kMinVersionUnderLogo)
        return;
    // A version 1 code goes from 21 to 33 modules, so moduleCount() and the smallest size render
    // accepts grow too: from 25 to 37 pixels with a quiet zone of 2. If encoding fails, the old
    // modules stay. clearLogo does not shrink the code again.
    if (auto larger = encode(text_, level_, nullptr, kMinVersionUnderLogo))
        adoptModules(*larger);
}

bool Document::isDark(int x, int y) const {
    // Coordinates outside the code count as light, so callers may ask beyond the edges.
    if (x < 0 || y < 0 || x >= size_ || y >= size_)
        return false;
    return (*modules_)[size_t(y) * size_ + x];
}

std::optional<QImage> Document::render(QSize size, QString* error) const {
    const int total = size_ + 2 * quietZone_;
    // At least one pixel per module also keeps Grid from rounding two edges of a module onto the
    // same pixel.
    if (size.width() < total || size.height() < total) {
        setError(error, QStringLiteral("A code of %1×%1 modules with a quiet zone of %2 needs at "
                                       "least %3×%3 pixels, not %4×%5")
                            .arg(size_)
                            .arg(quietZone_)
                            .arg(total)
                            .arg(size.width())
                            .arg(size.height()));
        return std::nullopt;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        setError(error, QStringLiteral("No memory for a picture of %1×%2 pixels")
                            .arg(size.width())
                            .arg(size.height()));
        return std::nullopt;
    }
    // A new QImage holds undefined pixels, and a clear or translucent background would let them
    // show.
    image.fill(Qt::transparent);

    const Grid grid(size, size_, quietZone_);
    const QRectF codeArea = grid.codeArea();
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    background_.paint(painter, {QRectF(image.rect())}, image.rect());

    // Modules under the logo are left out; the finder patterns are drawn as eyes instead.
    QPainterPath logoPath;
    bool logoIsRect = false;
    if (logo_ && logo_->hidesModules && !logo_->clipPath.isEmpty()) {
        // The clip path is scaled from the unit square to module units so it can be compared with
        // cells: 0.4 to 0.6 in a 33-module code becomes 13.2 to 19.8, which hides modules 13 to
        // 19.
        logoPath = QTransform::fromScale(size_, size_).map(logo_->clipPath);
        QPainterPath bounds;
        bounds.addRect(logoPath.boundingRect());
        // For a plain rectangle the bounds test in `hidden` is already exact, which spares a path
        // intersection for each cell.
        logoIsRect = logoPath == bounds;
    }
    const QRectF logoBounds = logoPath.boundingRect();
    auto inFinder = [this](int x, int y) {
        const bool left = x < 7, top = y < 7, right = x >= size_ - 7, bottom = y >= size_ - 7;
        // The bottom right corner has no finder pattern, so its modules are drawn like the rest.
        return (left && top) || (right && top) || (left && bottom);
    };
    auto hidden = [&](int x, int y) {
        // A module is dropped whole even if the logo covers just part of it.
        const QRectF cell(x, y, 1, 1);
        return !logoPath.isEmpty() && logoBounds.intersects(cell) &&
               (logoIsRect || logoPath.intersects(cell));
    };

    // Modules sit exactly on whole pixels: a row's neighbouring dark modules become one
    // rectangle, and all of them are filled at once without antialiasing, which draws the
    // same picture many times faster than antialiased paths.
    std::vector<QRectF> modules;
    for (int y = 0; y < size_; ++y) {
        int runStart = -1;
        // The loop goes one step past the last column so that a run reaching the right edge is
        // closed too; the x < size_ test comes first and stops the other checks there. Dark
        // modules 3 to 5 are closed at x = 6 as span(3, y, 6, y + 1).
        for (int x = 0; x <= size_; ++x) {
            const bool take = x < size_ && !inFinder(x, y) && !hidden(x, y) && isDark(x, y);
            if (take && runStart < 0)
                runStart = x;
            if (!take && runStart >= 0) {
                modules.push_back(grid.span(runStart, y, x, y + 1));
                runStart = -1;
            }
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The eyes do not pass through `hidden`, so they are drawn whole even where a logo's clip path
    // reaches them.
    const QPoint finders[] = {{0, 0}, {size_ - 7, 0}, {0, size_ - 7}};
    for (const QPoint& f : finders) {
        const QRectF outer = grid.span(f.x(), f.y(), f.x() + 7, f.y() + 7);
        std::vector<QRectF> eye;
        addEye(eye, outer, grid.span(f.x() + 1, f.y() + 1, f.x() + 6, f.y() + 6),
               grid.span(f.x() + 2, f.y() + 2, f.x() + 5, f.y() + 5));
        // An eye fill of its own is laid over each eye; otherwise the eyes share the
        // dark modules' fill, so a gradient runs on through them.
        if (eyeFill_)
            eyeFill_->paint(painter, eye, outer);
        else
            modules.insert(modules.end(), eye.begin(), eye.end());
    }
    darkFill_.paint(painter, modules, codeArea);
    painter.setRenderHint(QPainter::Antialiasing, true);

    if (logo_ && !logo_->picture.isNull() && !logo_->clipPath.isEmpty()) {
        QTransform toPixels;
        // The logo's unit square is the code without its quiet zone, the same square used for
        // hiding modules.
        toPixels.translate(codeArea.left(), codeArea.top());
        toPixels.scale(codeArea.width(), codeArea.height());
        const QPainterPath clip = toPixels.map(logo_->clipPath);
        const double inset = std::max(0.0, logo_->inset);
        const QRectF target = clip.boundingRect().adjusted(inset, inset, -inset, -inset);
        // An inset can use up all the room: a clip 40 pixels wide with an inset of 20 leaves no
        // width, and the logo is skipped.
        if (target.isValid()) {
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(fitRect(logo_->picture.size(), target), logo_->picture);
            painter.restore();
        }
    }
    painter.end();
    return image;
}

} // namespace StyledQR
