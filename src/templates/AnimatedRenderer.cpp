/*
 * Lays QR codes over animated GIF backgrounds, once for gallery cells and once for results that
 * are played, saved or shared. The gallery path leaves the drawing to GifQRGenerator and keeps the
 * bytes in a cache keyed by template number. The result path draws one still code, composes it
 * over each background frame in composeFrames and writes the GIF through encodeResult. On screen
 * the same two layers stay apart, as a playing view with the code view as its child, and saving
 * reads them back through collectFrames. That reading depends on the parent and child arrangement
 * built by startAnimatedResult.
 */
#include "AnimatedRenderer.h"

#include "components/AnimatedImage.h"
#include "components/AnimatedImageView.h"
#include "components/GifCodec.h"
#include "components/GifQRGenerator.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/DisplayScale.h"
#include "platform/Log.h"
#include "platform/ParallelMap.h"
#include "templates/ColorHex.h"
#include "templates/TemplateManager.h"

#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <cmath>

namespace AnimatedRenderer {

GifWriteOptions galleryGifOptions() {
    GifWriteOptions options;
    options.loopCount = 0;
    options.sharedPalette = true;
    options.optimizeFrames = true;
    options.speed = 10;
    options.dithering = 0.0f;
    options.quality = 65;
    return options;
}

// Starts from the gallery settings and overrides a few, so a change to looping, palette sharing,
// dithering or speed there reaches saved results as well.
GifWriteOptions resultGifOptions() {
    GifWriteOptions options = galleryGifOptions();
    options.quality = 100;
    options.maxColors = 128;
    options.scaleToFirstFrame = true;
    return options;
}

namespace {

constexpr int kCodeSize = StyledRenderer::kCodeSize;

// Shared by the gallery GIF and the result overlay. The clear background lets the animation show
// through between the dark modules of the code.
GifQRGenerator makeGenerator(const QString& content, const QColor& foreground, int side) {
    GifQRGenerator generator(content, QSize(side, side));
    generator.setForegroundColor(foreground);
    generator.setBackgroundColor(Qt::transparent);
    return generator;
}

QImage transparentCanvas(QSizeF points, double scale) {
    // Sizes round up so that a fractional edge still has a pixel to land on: 33.4 points at scale
    // 3 is 100.2, giving 101 pixels. The minimum of 1 matters because a QImage with a zero side is
    // null and cannot be painted on.
    QImage canvas(std::max(1, int(std::ceil(points.width() * scale))),
                  std::max(1, int(std::ceil(points.height() * scale))),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // With the ratio set before a painter opens the canvas, callers draw in points and not in
    // pixels.
    canvas.setDevicePixelRatio(scale);
    return canvas;
}

QSizeF pointSize(const QImage& picture) {
    return picture.deviceIndependentSize();
}

// One frame of the animated code set into the frame picture: galleries show framed
// animated templates as a still.
QImage framedStill(const Template& t, const QImage& framePicture, const QImage& codeFrame) {
    // Works in points throughout. The template must have a frame, since it is dereferenced here;
    // renderGalleryGIF has checked that before it queues the call.
    const QSizeF size = pointSize(framePicture);
    const QRectF rect =
        StyledRenderer::frameRect(*t.frame, size, RenderProfile::FrameRect::Clamped);
    QImage canvas = transparentCanvas(size, DisplayScale::scale());
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), framePicture);
    if (rect.width() > 0 && rect.height() > 0)
        painter.drawImage(rect, codeFrame);
    // The painter has to let go of the canvas before the image is handed back.
    painter.end();
    return canvas;
}

// The side of the code drawn for frames of `points`: the longer side of a written frame, so
// the code lands on the canvas pixel for pixel (a square frame) or is only narrowed.
int overlaySide(QSizeF points) {
    // Example: a 400 × 200 background at display scale 2 is limited to 720 / 400 = 1.8, so its
    // frames are 720 × 360 and the code is drawn with a side of 720.
    const QSize pixels = resultFrameSize(points);
    return std::max(pixels.width(), pixels.height());
}

// True when both sides grow by the same whole factor. 300 × 300 to 600 × 600 passes with factor 2;
// 300 to 720 fails because 120 is left over; a canvas smaller than the picture fails too, as the
// remainder is then the canvas side itself. The empty check comes first to keep the divisions away
// from zero.
bool wholeMultiple(QSize canvas, QSize picture) {
    return !picture.isEmpty() && canvas.width() % picture.width() == 0 &&
           canvas.height() % picture.height() == 0 &&
           canvas.width() / picture.width() == canvas.height() / picture.height();
}

} // namespace

std::optional<QByteArray> generateGalleryGIF(qint64 number, const QByteArray& backgroundGif) {
    const GifQRGenerator generator = makeGenerator(QString::number(number), Qt::black, kCodeSize);
    GifQRGenerator::AnimationOptions options;
    options.frameDelayMs = int(kFrameSeconds * 1000);
    // Keeps the work on the calling thread, which may itself be a background worker.
    options.multithreaded = false;
    options.gif = galleryGifOptions();
    return generator.generateGif(backgroundGif, options);
}

std::optional<QImage> generateOverlay(const QString& payload, const Template& t, int side,
                                      QString* error) {
    // Black stands in at three points: no foreground in the template, no start colour in it, or a
    // string colorFromHex rejects, such as the three-digit "ABC".
    QColor foreground = Qt::black;
    if (t.foreground && t.foreground->startColor)
        foreground = colorFromHex(*t.foreground->startColor).value_or(QColor(Qt::black));
    return makeGenerator(payload, foreground, side).generate(error);
}

QSize resultFrameSize(QSizeF points) {
    const double longest = std::max(points.width(), points.height());
    // Written as a negation so that a NaN side ends here as well as zero and negative ones, before
    // the division below.
    if (!(longest > 0))
        return QSize(1, 1);
    // The smaller factor wins. A 300 point frame on a scale 3 display gets min(3, 720 / 300 = 2.4)
    // and becomes 720 pixels; on a scale 2 display it becomes 600.
    const double scale = std::min(DisplayScale::scale(), kMaxResultSide / longest);
    return QSize(std::max(1, int(std::lround(points.width() * scale))),
                 std::max(1, int(std::lround(points.height() * scale))));
}

std::vector<QImage> composeFrames(const std::vector<QImage>& backgrounds, const QImage& overlay) {
    // Null frames are dropped before the parallel step, so the result can be shorter than the
    // input. Callers that want to keep the running time must count the frames beforehand.
    std::vector<QImage> present;
    for (const QImage& background : backgrounds)
        if (!background.isNull())
            present.push_back(background);
    auto compose = [&overlay](const QImage& background) {
        QImage canvas(resultFrameSize(pointSize(background)), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        const QRectF area(canvas.rect());
        QPainter painter(&canvas);
        // Enlarged by a whole number, each background pixel becomes a square block: the
        // background's own colours, which the palette keeps exactly, in a third fewer bytes
        // than a smoothed enlargement. Other factors are smoothed.
        painter.setRenderHint(QPainter::SmoothPixmapTransform,
                              !wholeMultiple(canvas.size(), background.size()));
        painter.drawImage(area, background);
        // The background may have switched smoothing off; the code is drawn with it on in either
        // case.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!overlay.isNull()) {
            // Set after the background is drawn, so it weakens the code alone. A black module over
            // a white pixel gives 255 × 0.2 = 51.
            painter.setOpacity(kOverlayOpacity);
            painter.drawImage(area, overlay);
        }
        painter.end();
        return canvas;
    };
    // Frames are drawn on the worker pool, or one after another when this already is one of
    // its threads (waiting there for the pool could deadlock it).
    if (!Dispatch::isPoolThread())
        return Dispatch::mapped<std::vector<QImage>>(present, compose);
    std::vector<QImage> frames;
    frames.reserve(present.size());
    for (const QImage& background : present)
        frames.push_back(compose(background));
    return frames;
}

namespace {

std::optional<QByteArray> encodeResult(const std::vector<QImage>& pictures, double totalDuration,
                                       QString* error) {
    const int count = int(pictures.size());
    // Each picture's share of the total, rounded to whole milliseconds: 3 pictures over 1 s get
    // 333 ms each. Null pictures count in the division although they are not written, so 4
    // pictures over 2 s with one null give three frames of 500 ms. The count test avoids dividing
    // by zero.
    const int delayMs = count > 0 ? int(std::lround(totalDuration / count * 1000.0)) : 0;
    std::vector<GifFrame> frames;
    for (const QImage& picture : pictures)
        if (!picture.isNull())
            frames.push_back(GifFrame{picture, delayMs});
    if (frames.empty()) {
        if (error)
            *error = QStringLiteral("There are no frames to write");
        return std::nullopt;
    }
    return GifCodec::encode(frames, resultGifOptions(), error);
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// `background` names the GIF in messages.
std::optional<QByteArray> composeResult(const QString& payload, const Template& t,
                                        const QByteArray& backgroundGif, const QString& background,
                                        QString* error) {
    // Collects the reason from the decoder or the generator, which is then joined to a sentence
    // naming the step that failed.
    QString detail;
    std::optional<GifAnimation> animation =
        GifCodec::decodeAnimation(backgroundGif, kGifIntegrity, &detail);
    if (!animation) {
        setError(error, background + QStringLiteral(" could not be read: ") + detail);
        return std::nullopt;
    }
    // The first frame decides the side of the code for the whole animation. This has to run before
    // the loop below moves the images out of the frames.
    const std::optional<QImage> overlay =
        generateOverlay(payload, t, overlaySide(animation->frames.front().image.size()), &detail);
    if (!overlay) {
        setError(error, QStringLiteral("The code does not fit a QR code: ") + detail);
        return std::nullopt;
    }
    std::vector<QImage> backgrounds;
    backgrounds.reserve(animation->frames.size());
    for (GifFrame& frame : animation->frames)
        backgrounds.push_back(std::move(frame.image));
    // The images now belong to `backgrounds`; what is left of the animation is released before the
    // composed frames take up memory.
    animation.reset();
    // Counted before composeFrames drops null frames, so the total time stays that of the decoded
    // animation and the remaining frames are shown a little longer.
    const int count = int(backgrounds.size());
    return encodeResult(composeFrames(backgrounds, *overlay), count * kFrameSeconds, error);
}

} // namespace

// Finds the background by the name in the template and leaves the rest to composeResult. A missing
// name and a missing file give different messages.
std::optional<QByteArray> resultGIF(const QString& payload, const Template& t, QString* error) {
    if (!t.background || !t.background->picName) {
        setError(error, QStringLiteral("The template names no background animation."));
        return std::nullopt;
    }
    const QString name = *t.background->picName;
    const std::optional<QByteArray> bytes = TemplateManager::shared().gifDataFromAnyLocation(name);
    if (!bytes) {
        setError(error, QStringLiteral("The background animation %1 was not found.").arg(name));
        return std::nullopt;
    }
    return composeResult(payload, t, *bytes, QStringLiteral("The background animation ") + name,
                         error);
}

std::optional<QByteArray> resultGIFWithBackground(const QString& payload, const Template& t,
                                                  const QByteArray& backgroundGif, QString* error) {
    return composeResult(payload, t, backgroundGif, QStringLiteral("The background animation"),
                         error);
}

namespace {

// The frames a result's GIF view plays and the code lying over them.
struct ResultFrames {
    std::vector<QImage> backgrounds;
    // Stays null when the view has no code over it; composeFrames then writes the backgrounds
    // alone.
    QImage overlay;
};

// Reads both layers back from the live view. A null view gives an empty result, which lets
// writeResultGIF go on to encodeResult and get its "no frames" message.
ResultFrames collectFrames(AnimatedImageView* gifView) {
    ResultFrames collected;
    if (!gifView)
        return collected;
    // Children that are not widgets are passed over. The search ends at the first widget, whether
    // or not it is an AnimatedImageView, so another widget placed before the code view would hide
    // the code from saving.
    for (QObject* child : gifView->children()) {
        if (auto* overlay = qobject_cast<AnimatedImageView*>(child)) {
            collected.overlay = overlay->currentImage();
            break;
        }
        if (child->isWidgetType())
            break; // only the first sub-view is the overlay
    }
    // Step the view through its frames without the timer moving it on meanwhile.
    const bool wasAnimating = gifView->isAnimating();
    // The position and the playing state are both noted before stopping and put back after the
    // loop, so the view goes on from the frame it was showing.
    const int shown = gifView->currentFrame();
    gifView->stopAnimating();
    for (int i = 0; i < gifView->frameCount(); ++i) {
        gifView->showFrame(i);
        const QImage frame = gifView->currentImage();
        if (!frame.isNull())
            collected.backgrounds.push_back(frame);
    }
    gifView->showFrame(shown);
    if (wasAnimating)
        gifView->startAnimating();
    return collected;
}

} // namespace

std::optional<QByteArray> composeResultGIF(AnimatedImageView* gifView) {
    const ResultFrames collected = collectFrames(gifView);
    if (!gifView)
        return std::nullopt;
    // Takes the view's own count and not the number of collected frames. If 1 of 10 frames has no
    // picture, the other 9 share the full second at 111 ms each.
    const int count = gifView->frameCount();
    return encodeResult(composeFrames(collected.backgrounds, collected.overlay),
                        count * kFrameSeconds, nullptr);
}

bool writeResultGIF(AnimatedImageView* gifView, const QString& path, QString* error) {
    const ResultFrames collected = collectFrames(gifView);
    const int count = gifView ? gifView->frameCount() : 0;
    const std::optional<QByteArray> bytes = encodeResult(
        composeFrames(collected.backgrounds, collected.overlay), count * kFrameSeconds, error);
    if (!bytes)
        return false;
    const QString failure = AtomicFile::write(path, *bytes);
    // AtomicFile::write reports failure as text, and an empty text means success. On success
    // `error` is therefore overwritten with an empty string.
    setError(error, failure);
    return failure.isEmpty();
}

} // namespace AnimatedRenderer

using namespace AnimatedRenderer;

void renderGalleryGIF(qint64 number, const Template& t, AnimatedImageView* view,
                      std::shared_ptr<GalleryCaches> caches, std::function<void()> completion) {
    // Holds `completion` by reference, so it may be called only while this function runs and must
    // not be moved into the queued blocks.
    auto complete = [&completion] {
        if (completion)
            completion();
    };
    const QString numberText = QString::number(number);
    // The view can be destroyed before a queued block runs; the QPointer then reads as null and
    // the block does nothing.
    QPointer<AnimatedImageView> target(view);

    if (const std::optional<QByteArray> cached =
            caches ? caches->qrGifCache.object(number) : std::nullopt) {
        QString error;
        if (auto animated = AnimatedImage::fromGif(*cached, kGifIntegrity, &error)) {
            if (target) {
                target->setAnimatedImage(animated, AnimatedImageView::kLoopForever);
                target->startAnimating();
            }
            Log::line(QStringLiteral("✅ Loaded GIF from cache for template ") + numberText);
            complete();
        } else {
            // A cached GIF that cannot be decoded is not the end: no completion runs here, and the
            // code below makes a fresh one that replaces the entry.
            Log::line(QStringLiteral("❌ Error loading cached GIF: ") + error);
        }
    }

    if (t.background && t.background->picName) {
        const QString picName = *t.background->picName;
        if (const auto background = TemplateManager::shared().gifDataForName(picName)) {
            Log::line(QStringLiteral("📍 Background GIF loaded: ") + picName);
            if (const std::optional<QByteArray> gif = generateGalleryGIF(number, *background)) {
                // Cached before it is decoded for display, under the template number alone, so the
                // next call for this number can start from these bytes.
                if (caches)
                    caches->qrGifCache.insert(number, *gif);
                QString error;
                auto animated = AnimatedImage::fromGif(*gif, kGifIntegrity, &error);
                if (!animated) {
                    Log::line(QStringLiteral("❌ Error creating GIF image: ") + error);
                } else {
                    std::optional<QImage> framePicture;
                    if (t.frame && t.frame->picName)
                        framePicture = TemplateManager::shared().imageForName(*t.frame->picName);
                    if (framePicture) {
                        // The template and pictures are captured by value because the block may
                        // outlive this call and its reference parameters.
                        Dispatch::onMain([target, t, picture = *framePicture, animated] {
                            if (target)
                                target->setImage(framedStill(t, picture, animated->frame(0)));
                        });
                    } else {
                        // Reached for templates without a frame and also when the frame picture
                        // could not be loaded; the animation then plays unframed.
                        Dispatch::onMain([target, animated, numberText] {
                            if (!target)
                                return;
                            target->setAnimatedImage(animated, AnimatedImageView::kLoopForever);
                            target->startAnimating();
                            Log::line(QStringLiteral("✅ Set GIF successfully for template ") +
                                      numberText);
                        });
                    }
                }
            }
        }
    }
    complete();
}

// Loading the bytes happens on the calling thread, and the views are built in one block on the
// main queue. Failures are logged and not reported to the caller.
void startAnimatedResult(const QString& payload, const Template& t,
                         AnimatedRenderer::ResultTarget target) {
    Log::line(QStringLiteral("\n🎬 GIF QR Generation Debug:"));
    if (!t.background || !t.background->picName) {
        Log::line(QStringLiteral("❌ No background picName in template"));
        return;
    }
    const QString picName = *t.background->picName;
    Log::line(QStringLiteral("1️⃣ Background pic name: ") + picName);
    const std::optional<QByteArray> bytes =
        TemplateManager::shared().gifDataFromAnyLocation(picName);
    if (!bytes) {
        Log::line(QStringLiteral("❌ Failed to load GIF data"));
        return;
    }
    Log::line(QStringLiteral("2️⃣ GIF data size: ") + QString::number(bytes->size()) +
              QStringLiteral(" bytes"));

    Dispatch::onMain([target = std::move(target), gif = *bytes, payload, t] {
        if (!target.screen)
            return;
        QWidget* card = target.card.data();
        const QRect bounds = card ? card->rect() : QRect();

        auto* gifView = new AnimatedImageView;
        // An inset of 20 on every side: a 340 × 340 card leaves the view 300 × 300 at (20, 20).
        gifView->setGeometry(bounds.adjusted(20, 20, -20, -20));
        gifView->setContentMode(AnimatedImageView::ContentMode::AspectFit);
        gifView->setCornerRadius(10);
        QString error;
        const auto animated = AnimatedImage::fromGif(gif, kGifIntegrity, &error);
        if (animated) {
            gifView->setAnimatedImage(animated, AnimatedImageView::kLoopForever);
            gifView->startAnimating();
            Log::line(QStringLiteral("✅ Successfully set GIF animation"));
            // The view joins the card only after the GIF has been decoded. On failure it still has
            // no parent to delete it, hence the explicit delete below.
            gifView->setParent(card);
            gifView->show();
            // Has to come before imageView() is asked below: once the screen has adopted this
            // view, the code becomes its child, which is where collectFrames looks for it.
            if (target.setImageView)
                target.setImageView(gifView);
        } else {
            Log::line(QStringLiteral("❌ Error setting up GIF: ") + error);
            delete gifView;
        }

        // Drawn at the size of a written frame, so saving lays this very picture over the
        // frames; the view shows it aspect-fit like any other.
        const QSizeF framePoints = animated ? QSizeF(animated->size()) : QSizeF(300, 300);
        const std::optional<QImage> code = generateOverlay(payload, t, overlaySide(framePoints));
        if (!code)
            return;
        AnimatedImageView* imageView = target.imageView ? target.imageView() : nullptr;
        auto* overlay = new AnimatedImageView(imageView);
        overlay->setGeometry(imageView ? imageView->rect() : QRect());
        overlay->setContentMode(AnimatedImageView::ContentMode::AspectFit);
        overlay->setImage(*code);
        // The same constant composeFrames uses, so the code looks as strong on screen as in the
        // written file.
        overlay->setOpacity(kOverlayOpacity);
        if (imageView)
            overlay->show();
        else
            delete overlay; // no view to lie over
    });
}

// Only encodes: the pictures go in as they are, with no code laid over them and no resizing
// through resultFrameSize. The reason for a failure is dropped.
std::optional<QByteArray> makeGIFData(const std::vector<QImage>& pictures, double totalDuration) {
    return AnimatedRenderer::encodeResult(pictures, totalDuration, nullptr);
}
