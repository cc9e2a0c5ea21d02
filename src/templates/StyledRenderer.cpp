/*
 * Turns a template and a text into a styled QR picture, with one shared pipeline and a profile of
 * switches for each place that shows codes. The render function creates the code document, applies
 * background, dark fill, eyes and logo in turn, draws the code and, if the template has a usable
 * frame picture, places the code inside it. The entry points at the end choose the profile, load
 * the template where needed, and pass the picture on to a view, a cache or a callback. A failure
 * leaves the result empty, and the entry points check for that before using it.
 */
#include "StyledRenderer.h"

#include "components/AnimatedImageView.h"
#include "components/StyledQR.h"
#include "platform/DisplayScale.h"
#include "platform/Images.h"
#include "platform/Log.h"
#include "platform/ResourceBundle.h"
#include "templates/AnimatedRenderer.h"
#include "templates/ColorHex.h"
#include "templates/TemplateManager.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// Each profile is built once, on first use, and the returned reference stays valid for the rest of
// the program. Fields not named keep the defaults of RenderProfile, and those that are named must
// follow the order of their declaration.
const RenderProfile& RenderProfile::galleryPreload() {
    static const RenderProfile p{
        .backgroundPicture = true,
        .darkFill = DarkFill::GradientStrict,
        .logo = Logo::CentreSquare,
        .frameDrawing = FrameDrawing::CodeRedrawnFirst,
        .refusedLine = QStringLiteral("❌ Error generating regular QR: "),
    };
    return p;
}

// Unlike the preload profile, this one fills the modules with the start colour alone and passes
// over a frame with an empty name. Its frame rule never lets the code's area shrink below one
// point, so a badly measured frame still gets a code drawn.
const RenderProfile& RenderProfile::galleryCell() {
    static const RenderProfile p{
        .backgroundPicture = true,
        .darkFill = DarkFill::SolidStart,
        .frameNameMayBeEmpty = false,
        .frameRect = FrameRect::ClampedAtLeastOne,
        .refusedLine = QStringLiteral("❌ Failed to generate QR code: "),
        .drawingFailedLine = QStringLiteral("❌ Failed to generate QR code image"),
    };
    return p;
}

// The profile with eye pictures switched on. It lets an empty logo name go to the lookup, takes
// the frame's edges as they stand in the template, and sizes the canvas by the frame picture's own
// scale rather than the display's.
const RenderProfile& RenderProfile::customMain() {
    static const RenderProfile p{
        .darkFill = DarkFill::GradientBlackFallback,
        .eyePicture = true,
        .logo = Logo::CentreEllipse,
        .logoNameMayBeEmpty = true,
        .frameRect = FrameRect::Unclamped,
        .frameDrawing = FrameDrawing::CodeRedrawnFirst,
        .frameAtPictureScale = true,
        .refusedLine = QStringLiteral("❌ Failed to generate QR code: "),
        .noLogoLine = QStringLiteral("❌ No Logo"),
    };
    return p;
}

// The %1 in these lines is replaced by the template number in say. With frameSizeChecks on, a
// frame without a usable size or area is reported and the code is shown without it.
const RenderProfile& RenderProfile::customCell() {
    static const RenderProfile p{
        .backgroundPicture = true,
        .darkFill = DarkFill::GradientBlackFallback,
        .logo = Logo::CentreEllipse,
        .frameSizeChecks = true,
        .frameDrawing = FrameDrawing::CodeRedrawnFirst,
        .refusedLine = QStringLiteral("❌ Failed to generate QR code for template %1: "),
        .backgroundSetLine = QStringLiteral("✅ Setting background image for template %1"),
        .logoSetLine = QStringLiteral("✅ Setting logo for template %1"),
    };
    return p;
}

// With the white fallback off, an unreadable background colour leaves the document's own
// background in place. The silent lookup goes through silentImageForName and its cache of decoded
// files instead of the template manager.
const RenderProfile& RenderProfile::create() {
    static const RenderProfile p{
        .backgroundPicture = true,
        .whiteBackgroundFallback = false,
        .darkFill = DarkFill::GradientStrict,
        .logo = Logo::CentreSquare,
        .silentPictureLookup = true,
        .refusedLine = QStringLiteral("Error generating QR code: "),
    };
    return p;
}

namespace StyledRenderer {

namespace {

QString number(qint64 n) {
    return QString::number(n);
}

std::optional<QImage> lookUp(const RenderProfile& profile, const QString& name) {
    if (profile.silentPictureLookup)
        return silentImageForName(name);
    return TemplateManager::shared().imageForName(name);
}

bool nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// Prints one of the profile's lines, if it has one, with the template number filled in.
void say(const QString& line, qint64 n, const QString& tail = QString()) {
    if (line.isEmpty())
        return;
    QString text = line;
    // The number is filled in before the tail is added, so a "%1" that happens to occur in an
    // error text is printed unchanged.
    text.replace(QLatin1String("%1"), number(n));
    Log::line(text + tail);
}

// Tries the picture first, if the profile allows one, then the colour. A picture that is missing
// or null falls through to the colour without a message, so a template can carry both and still
// get a background.
void applyBackground(const RenderProfile& profile, const Template& t, qint64 n,
                     StyledQR::Document& doc) {
    if (profile.backgroundPicture && t.background && nonEmpty(t.background->picName)) {
        const std::optional<QImage> picture = lookUp(profile, *t.background->picName);
        if (picture && !picture->isNull()) {
            doc.setBackground(StyledQR::Fill::image(*picture));
            say(profile.backgroundSetLine, n);
            return;
        }
    }
    // A template without a colour gets opaque white. The "#" is removed first, so "#00FFFFFF" and
    // "00FFFFFF" both give a clear background; the comparison is exact, and the same value in
    // lower case goes through the ordinary colour parsing.
    QString colorText = QStringLiteral("FFFFFFFF");
    if (t.background && t.background->color)
        colorText = *t.background->color;
    colorText.remove(QLatin1Char('#'));
    if (colorText == QLatin1String("00FFFFFF")) {
        doc.setBackground(StyledQR::Fill::clear());
    } else if (const std::optional<QColor> color = colorFromHex(colorText)) {
        doc.setBackground(StyledQR::Fill::solid(*color));
    } else if (profile.whiteBackgroundFallback) {
        doc.setBackground(StyledQR::Fill::solid(Qt::white));
    }
}

struct ColorTexts {
    QString start = QStringLiteral("000000");
    QString end = QStringLiteral("000000");
};

// Each end falls back to black by itself: a template with only the start colour FF0000 yields a
// gradient from red to black.
ColorTexts colorTexts(const Template& t) {
    ColorTexts texts;
    if (t.foreground) {
        if (t.foreground->startColor)
            texts.start = *t.foreground->startColor;
        if (t.foreground->endColor)
            texts.end = *t.foreground->endColor;
    }
    return texts;
}

// False, with the component's description, when it refused the gradient.
bool applyDarkFill(const RenderProfile& profile, const ColorTexts& texts, StyledQR::Document& doc,
                   QString* error) {
    const std::optional<QColor> start = colorFromHex(texts.start);
    const std::optional<QColor> end = colorFromHex(texts.end);
    std::optional<StyledQR::Fill> fill;
    switch (profile.darkFill) {
    // The end colour plays no part here. An unreadable start colour leaves the document's own fill
    // and still counts as success, so the render goes on.
    case RenderProfile::DarkFill::SolidStart:
        if (start)
            doc.setDarkModuleFill(StyledQR::Fill::solid(*start));
        return true;
    // One unreadable colour is enough to give up the gradient. That isn't an error: the modules
    // keep the document's own fill and true is returned.
    case RenderProfile::DarkFill::GradientStrict:
        if (!start || !end)
            return true;
        fill = StyledQR::Fill::linearGradient(*start, *end, {0, 0}, {1, 1}, error);
        break;
    // An unreadable colour is replaced by black, so a gradient is requested whatever the template
    // holds.
    case RenderProfile::DarkFill::GradientBlackFallback:
        fill = StyledQR::Fill::linearGradient(start.value_or(Qt::black), end.value_or(Qt::black),
                                              {0, 0}, {1, 1}, error);
        break;
    }
    // Still empty at this point means that the component refused the gradient and has filled in
    // error. The caller then abandons the whole render.
    if (!fill)
        return false;
    doc.setDarkModuleFill(*fill);
    return true;
}

// Eyes, pupils and modules are plain squares in every profile: the component draws no
// other shapes, so only the fills are set here.
void applyDefaultEyeStyle(const ColorTexts& texts, StyledQR::Document& doc) {
    // The eyes take the start colour as a solid fill, even where the modules have a gradient. An
    // unreadable colour leaves them untouched.
    if (const std::optional<QColor> start = colorFromHex(texts.start))
        doc.setEyeFill(StyledQR::Fill::solid(*start));
}

// Has two ways to fail, no picture found and a picture that is null, each with its own log line.
// Both end in the plain start colour, so a missing eye picture never stops the render.
void applyEyePicture(const Template& t, const ColorTexts& texts, StyledQR::Document& doc) {
    std::optional<QImage> eye;
    if (t.codeEye && t.codeEye->picName)
        eye = TemplateManager::shared().imageForName(*t.codeEye->picName);
    if (!eye) {
        Log::line(QStringLiteral("❌ No eye image found or failed to load, using default style"));
        applyDefaultEyeStyle(texts, doc);
        return;
    }
    Log::line(QStringLiteral("✅ Eye image loaded successfully"));
    if (eye->isNull()) {
        Log::line(QStringLiteral("❌ Failed to get CGImage from eye image"));
        applyDefaultEyeStyle(texts, doc);
        return;
    }
    doc.setEyeFill(StyledQR::Fill::image(*eye));
    Log::line(QStringLiteral("✅ Eye style configured successfully"));
}

// The clip paths are in fractions of the code's side and centred: (1 - 0.3) / 2 = 0.35 for the
// square and (1 - 0.4) / 2 = 0.3 for the ellipse. A change of size therefore needs a matching
// change of origin.
StyledQR::Logo logoWith(const QImage& picture, RenderProfile::Logo placement) {
    StyledQR::Logo logo;
    logo.picture = picture;
    logo.hidesModules = true;
    if (placement == RenderProfile::Logo::CentreSquare) {
        logo.clipPath.addRect(QRectF(0.35, 0.35, 0.3, 0.3));
        logo.inset = 2;
    } else {
        logo.clipPath.addEllipse(QRectF(0.3, 0.3, 0.4, 0.4));
        logo.inset = 8;
    }
    return logo;
}

void applyLogo(const RenderProfile& profile, const Template& t, qint64 n, StyledQR::Document& doc) {
    // Returns without touching the document. With any other placement, a logo that is not wanted
    // or not found is cleared explicitly further down.
    if (profile.logo == RenderProfile::Logo::None)
        return;
    // Where empty names are allowed, it is enough that the template has the name field at all, and
    // the lookup decides what an empty name finds.
    const bool wanted = t.logo && (profile.logoNameMayBeEmpty ? t.logo->picName.has_value()
                                                              : nonEmpty(t.logo->picName));
    std::optional<QImage> picture;
    if (wanted)
        picture = lookUp(profile, *t.logo->picName);
    if (picture && !picture->isNull()) {
        say(profile.logoSetLine, n);
        doc.setLogo(logoWith(*picture, profile.logo));
        return;
    }
    say(profile.noLogoLine, n);
    doc.clearLogo();
}

// Gives nothing when the template has no frame or no name for one, and render then returns the
// code alone. A result that holds a picture also guarantees that t.frame is set, which render
// relies on when it measures the frame.
std::optional<QImage> framePicture(const RenderProfile& profile, const Template& t) {
    if (!t.frame || !t.frame->picName)
        return std::nullopt;
    if (!profile.frameNameMayBeEmpty && t.frame->picName->isEmpty())
        return std::nullopt;
    return lookUp(profile, *t.frame->picName);
}

// Converts pixels to points: 600 by 800 pixels at a ratio of 2 are 300 by 400 points. A ratio of
// zero or less counts as 1, which keeps the division valid.
QSizeF pointSize(const QImage& picture) {
    const double dpr = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
    return QSizeF(picture.width() / dpr, picture.height() / dpr);
}

// The custom cells' checks; false sends the render on with the code alone.
bool frameIsUsable(const RenderProfile& profile, qint64 n, QSizeF size, const QRectF& rect) {
    if (!profile.frameSizeChecks)
        return true;
    // Written as "not greater than zero" so that a nan is refused too; a test for "zero or less"
    // would let it pass.
    if (!(size.width() > 0) || !(size.height() > 0)) {
        Log::line(QStringLiteral("❌ Invalid webp image size for template ") + number(n) +
                  QStringLiteral(": (") + formatNumber(size.width()) + QStringLiteral(", ") +
                  formatNumber(size.height()) + QLatin1Char(')'));
        return false;
    }
    if (!(rect.width() > 0) || !(rect.height() > 0)) {
        Log::line(QStringLiteral("❌ Invalid QR dimensions for template ") + number(n) +
                  QStringLiteral(": width=") + formatNumber(rect.width()) +
                  QStringLiteral(", height=") + formatNumber(rect.height()));
        return false;
    }
    return true;
}

// The create screen's pictures come back for every code made with a template, and decoding
// a PNG takes longer than drawing the code. A few stay decoded, keyed by file, size and time
// of change so that a replaced file is read afresh.
std::optional<QImage> decodedPng(const QString& path) {
    // Shared by all callers for the life of the program and created with a limit of 12. A file
    // that changes size or time gets a new key, so its old picture is simply no longer asked for.
    static MemoryCache<QString, QImage> decoded(12);
    const QFileInfo info(path);
    const QString key = path + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
                        QString::number(info.lastModified().toMSecsSinceEpoch());
    if (std::optional<QImage> known = decoded.object(key))
        return known;
    const std::optional<QImage> picture = Images::readBundlePicture(path, "PNG");
    // A failed read isn't remembered, so the file is tried again on the next call.
    if (!picture)
        return std::nullopt;
    decoded.insert(key, *picture);
    return picture;
}

} // namespace

// Turns the template's edges, given as fractions of the frame, into a rectangle in points. On a
// frame of 300 by 400, left 0.25, top 0.2, right 0.75 and bottom 0.6 give x 75, y 80, width 150
// and height 160. With no edges given, every rule yields the whole frame.
QRectF frameRect(const Frame& frame, QSizeF size, RenderProfile::FrameRect rule) {
    const double W = size.width();
    const double H = size.height();
    // Fractions outside 0 to 1 are kept, so the code may reach past the frame. A right edge left
    // of the left one gives a negative width, and composeFramed then draws the frame without a
    // code.
    if (rule == RenderProfile::FrameRect::Unclamped) {
        const double L = frame.frameLeft.value_or(0);
        const double T = frame.frameTop.value_or(0);
        const double R = frame.frameRight.value_or(1);
        const double B = frame.frameBottom.value_or(1);
        return QRectF(L * W, T * H, (R - L) * W, (B - T) * H);
    }
    // NaN cannot come from JSON, but std::clamp would pass it on; treat it as missing.
    auto fraction = [](std::optional<double> v) {
        return v && !std::isnan(*v) ? std::clamp(*v, 0.0, 1.0) : 0.0;
    };
    // A missing value, a nan and anything from 1 upwards all mean the full extent. A far edge
    // before the near one is moved onto it: left 0.4 with right 0.3 gives a width of 0 rather than
    // a negative one.
    auto farEdge = [](std::optional<double> v, double nearEdge) {
        if (v && *v < 1)
            return std::max(*v, nearEdge);
        return 1.0;
    };
    const double L = fraction(frame.frameLeft);
    const double T = fraction(frame.frameTop);
    const double R = farEdge(frame.frameRight, L);
    const double B = farEdge(frame.frameBottom, T);
    QRectF rect(W * L, H * T, W * (R - L), H * (B - T));
    // Lifts a collapsed area, such as the zero width from crossed edges, to one point, so
    // composeFramed still has something to draw into.
    if (rule == RenderProfile::FrameRect::ClampedAtLeastOne) {
        rect.setWidth(std::max(rect.width(), 1.0));
        rect.setHeight(std::max(rect.height(), 1.0));
    }
    return rect;
}

namespace {
// A canvas side in whole pixels; none past kMaxCanvasSide (or nan), where converting to int
// could wrap around into a tiny picture.
std::optional<int> canvasSide(double length) {
    // Rounding up keeps a partial last pixel: 300.2 becomes 301. Zero or negative lengths become
    // 1, since an image with an empty side would be null and could not be painted on.
    const double up = std::ceil(length);
    if (!(up <= kMaxCanvasSide))
        return std::nullopt;
    return up < 1 ? 1 : int(up);
}
} // namespace

// Draws the frame first and the code over it, so the frame picture needs no hole for the code. The
// rect is in the frame's points. A null image means that a side went past the limit, and render
// reports that as a failed drawing.
QImage composeFramed(const RenderProfile& profile, const QImage& frame, const QImage& code,
                     const QRectF& rect) {
    const QSizeF size = pointSize(frame);
    const double scale = profile.frameAtPictureScale ? std::max(frame.devicePixelRatio(), 1.0)
                                                     : DisplayScale::scale();
    const auto width = canvasSide(size.width() * scale);
    const auto height = canvasSide(size.height() * scale);
    if (!width || !height)
        return QImage();
    QImage canvas(*width, *height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // Set before the painter is opened, so that all drawing below is in points. A frame of 300
    // points at scale 2 fills a canvas of 600 pixels without further conversion.
    canvas.setDevicePixelRatio(scale);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), frame);
    if (rect.width() > 0 && rect.height() > 0) {
        if (profile.frameDrawing == RenderProfile::FrameDrawing::CodeDrawnDirectly) {
            painter.drawImage(rect, code);
        } else {
            // The code is first drawn at one pixel per point and then stretched into rect, so it
            // is resampled twice. A rect 150.5 wide gives a picture of 151 pixels, and at scale 2
            // that is enlarged again. Drawing the code directly skips this step and keeps more
            // detail.
            const auto redrawnWidth = canvasSide(rect.width());
            const auto redrawnHeight = canvasSide(rect.height());
            if (!redrawnWidth || !redrawnHeight)
                return QImage();
            QImage redrawn(*redrawnWidth, *redrawnHeight, QImage::Format_ARGB32_Premultiplied);
            redrawn.fill(Qt::transparent);
            QPainter inner(&redrawn);
            inner.setRenderHint(QPainter::SmoothPixmapTransform);
            inner.drawImage(QRectF(redrawn.rect()), code);
            // The inner painter has to finish before its image is used as the source of the next
            // drawing.
            inner.end();
            painter.drawImage(rect, redrawn);
        }
    }
    painter.end();
    return canvas;
}

// Runs the pipeline in a fixed order. An outcome without a result is a failure: with error filled
// in if the text or the gradient was refused, or with failure set to DrawingFailed if a picture
// could not be drawn. The number n is used for log lines alone; it doesn't choose the template.
Outcome render(const RenderProfile& profile, const Template& t, qint64 n, const QString& content) {
    Outcome outcome;
    // Level H is the strongest of the four QR correction levels and can restore roughly 30 percent
    // of the codewords. The logo needs that reserve, because it hides the modules beneath it.
    std::optional<StyledQR::Document> doc =
        StyledQR::Document::create(content, StyledQR::ErrorCorrection::H, &outcome.error);
    if (!doc) {
        say(profile.refusedLine, n, outcome.error);
        return outcome;
    }
    applyBackground(profile, t, n, *doc);
    const ColorTexts texts = colorTexts(t);
    if (!applyDarkFill(profile, texts, *doc, &outcome.error)) {
        say(profile.refusedLine, n, outcome.error);
        return outcome;
    }
    if (profile.eyePicture)
        applyEyePicture(t, texts, *doc);
    applyLogo(profile, t, n, *doc);

    std::optional<QImage> code = doc->render(QSize(kCodeSize, kCodeSize), &outcome.error);
    if (!code) {
        outcome.failure = Failure::DrawingFailed;
        say(profile.drawingFailedLine, n);
        return outcome;
    }
    // One pixel per point, so the code's size in points equals its size in pixels and callers may
    // state it as kCodeSize.
    code->setDevicePixelRatio(1);
    outcome.error.clear();

    if (const std::optional<QImage> frame = framePicture(profile, t)) {
        const QSizeF size = pointSize(*frame);
        const QRectF rect = frameRect(*t.frame, size, profile.frameRect);
        // A frame that fails the checks isn't an error: control falls through to the code alone. A
        // usable frame that can't be composed is one, and then no picture is returned at all.
        if (frameIsUsable(profile, n, size, rect)) {
            QImage framed = composeFramed(profile, *frame, *code, rect);
            if (framed.isNull()) {
                outcome.failure = Failure::DrawingFailed;
                return outcome;
            }
            outcome.result = Result{std::move(framed), true};
            return outcome;
        }
    }
    outcome.result = Result{*code, false};
    return outcome;
}

// Accepts an optional sign and plain digits: "+7" gives 7, while "1.5", "abc" and an empty text
// give the fallback template. Digits that overflow 64 bits pass the pattern but fail the
// conversion, and so end in the fallback as well.
qint64 templateNumberFromText(const QString& text) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return kFallbackTemplate;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : kFallbackTemplate;
}

// Looks for a PNG whatever extension the name carries. "logos/star.png" is tried as star.png at
// the top of the bundle and then inside "logos"; of a longer path only the first folder counts. A
// name such as ".png" has nothing before its dot and finds nothing.
std::optional<QImage> silentImageForName(const QString& name) {
    const QStringList components = name.split(QLatin1Char('/'));
    const QString fileName = components.last();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot < 0 ? fileName : fileName.left(dot);
    if (baseName.isEmpty())
        return std::nullopt;
    const ResourceBundle bundle = ResourceBundle::main();
    QStringList candidates;
    if (auto path = bundle.path(baseName, QStringLiteral("png")))
        candidates << *path;
    if (components.size() >= 2 && !components.first().isEmpty())
        if (auto path = bundle.path(baseName, QStringLiteral("png"), components.first()))
            candidates << *path;
    // A candidate that exists but can't be decoded doesn't end the search; the next one is tried.
    for (const QString& path : candidates)
        if (std::optional<QImage> picture = decodedPng(path))
            return picture;
    return std::nullopt;
}

} // namespace StyledRenderer

using namespace StyledRenderer;

// The code holds the template's own number. The group is left whether or not a picture came out,
// because a leave that is missed would keep whoever waits for the group waiting. A failed render
// adds nothing to the cache.
void renderStillPreview(qint64 n, const Template& t, std::shared_ptr<GalleryCaches> caches,
                        DispatchGroup group) {
    const Outcome outcome =
        StyledRenderer::render(RenderProfile::galleryPreload(), t, n, QString::number(n));
    if (outcome.result && caches)
        caches->qrImageCache.insert(n, outcome.result->image);
    group.leave();
}

// Each path ends in one completion: directly when the template or the render fails, on the main
// queue after the picture is shown, or through renderGalleryGIF, which is handed the completion
// along with the animated template.
void renderGalleryCell(qint64 n, AnimatedImageView* view, std::shared_ptr<GalleryCaches> caches,
                       std::function<void()> completion) {
    auto complete = [completion] {
        if (completion)
            completion();
    };
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(n);
    if (!t) {
        Log::line(QStringLiteral("❌ Failed to load template data for ID: ") + QString::number(n));
        complete();
        return;
    }
    if (isAnimated(*t)) {
        renderGalleryGIF(n, *t, view, std::move(caches), std::move(completion));
        return;
    }
    const Outcome outcome =
        StyledRenderer::render(RenderProfile::galleryCell(), *t, n, QString::number(n));
    if (!outcome.result) {
        complete();
        return;
    }
    if (!outcome.result->framed)
        Log::line(QStringLiteral("ℹ️ Using default QR code for template ") +
                  QString::number(n));
    // The view can be destroyed before the main queue gets to this block, so it is held by a
    // guarded pointer. The picture is cached even then, and completion still runs.
    QPointer<AnimatedImageView> target(view);
    Dispatch::onMain([target, caches, n, result = *outcome.result, complete] {
        if (target) {
            if (!result.framed)
                target->setContentMode(AnimatedImageView::ContentMode::AspectFit);
            target->setImage(result.image);
        }
        if (caches)
            caches->qrImageCache.insert(n, result.image);
        complete();
    });
}

// The typed text serves twice, as the template number and as the content of the code. "12" shows
// template 12 with a code that reads "12"; "hello" isn't a number, so it takes the fallback
// template with a code that reads "hello".
void renderCustomQR(const QString& typedText,
                    const std::function<void(const QImage&, QSizeF)>& show) {
    if (typedText.isEmpty()) {
        Log::line(QStringLiteral("❌ No text entered in textfield"));
        return;
    }
    const qint64 n = templateNumberFromText(typedText);
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(n);
    if (!t) {
        Log::line(QStringLiteral("❌ Failed to load template data"));
        return;
    }
    const Outcome outcome = StyledRenderer::render(RenderProfile::customMain(), *t, n, typedText);
    if (!outcome.result)
        return;
    // A framed picture reports its size in points, worked out from its own pixel ratio. The bare
    // code is a square of kCodeSize.
    if (outcome.result->framed) {
        if (show)
            show(outcome.result->image, pointSize(outcome.result->image));
        Log::line(QStringLiteral("✅ QR Code generated and combined with template successfully"));
    } else {
        if (show)
            show(outcome.result->image, QSizeF(kCodeSize, kCodeSize));
        Log::line(QStringLiteral("✅ QR Code generated without background"));
    }
}

// Sets the picture on the view directly instead of through the main queue as renderGalleryCell
// does, so it has to be called on the main thread. If loading or rendering fails, the view keeps
// what it showed before.
void renderCustomCell(qint64 n, AnimatedImageView* view) {
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(n);
    if (!t) {
        Log::line(QStringLiteral("❌ Failed to load template data for ID: ") + QString::number(n));
        return;
    }
    const Outcome outcome =
        StyledRenderer::render(RenderProfile::customCell(), *t, n, QString::number(n));
    if (outcome.result && view)
        view->setImage(outcome.result->image);
}

// The caller brings the template itself, so there is no number to pass. The 0 never shows, as this
// profile's log line has no %1 in it.
Outcome renderForCreate(const Template& t, const QString& payload) {
    return StyledRenderer::render(RenderProfile::create(), t, 0, payload);
}
