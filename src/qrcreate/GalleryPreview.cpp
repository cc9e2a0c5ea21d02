/*
 * Produces the pictures of the template grid and moves them between the disk cache, the in-memory
 * caches and a cell's view. A template number is first sorted into still or animated; the disk is
 * then asked for a finished preview, and only a miss leads to drawing, whose result is stored for
 * the next request. Some entry points stop at memory, some at the disk, and some go on to a full
 * render, so a caller can try the cheap ones first. They all meet through the caches, which are
 * keyed by template number.
 */
#include "qrcreate/GalleryPreview.h"

#include "components/AnimatedImage.h"
#include "components/AnimatedImageView.h"
#include "platform/DisplayScale.h"
#include "platform/Log.h"
#include "platform/ParallelMap.h"
#include "qrcreate/PreviewDiskCache.h"
#include "templates/AnimatedRenderer.h"
#include "templates/TemplateManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

// A preview of kind None returns before the view or the console is touched, so whatever the view
// shows stays there.
void GalleryPreview::showIn(AnimatedImageView* view) const {
    if (!view)
        return;
    switch (kind) {
    case Kind::None:
        return;
    case Kind::Still:
        // A code without a frame picture is shown whole inside the view. Other stills are drawn
        // with the content mode the view already has.
        if (defaultCode)
            view->setContentMode(AnimatedImageView::ContentMode::AspectFit);
        view->setImage(still);
        break;
    case Kind::Animated:
        view->setAnimatedImage(animation, AnimatedImageView::kLoopForever);
        view->startAnimating();
        break;
    }
    // Only unframed animated previews from renderAnimated carry a line. Previews answered by
    // cached leave it empty and are shown silently.
    if (!lineWhenShown.isEmpty())
        Log::line(lineWhenShown);
}

namespace GalleryPreviews {

namespace {

QString numberText(qint64 number) {
    return QString::number(number);
}

} // namespace

// Works in the picture's own pixels and never enlarges. A null image is handed back as it is.
QImage fitToCell(const QImage& image) {
    if (image.isNull())
        return image;
    const double scale = image.devicePixelRatio();
    // The limit is the cell's side in pixels at the picture's own scale. At scale 2 it is 360, so
    // a picture of 1000 × 500 pixels becomes 360 × 180, which is 180 × 90 points. The lower bound
    // of 1 keeps the target size valid.
    const int box = std::max(1, int(std::ceil(kPreviewSide * scale)));
    if (image.width() <= box && image.height() <= box)
        return image;
    QImage small = image.scaled(QSize(box, box), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The scale has to be on the smaller picture too: 360 pixels count as 180 points only with a
    // ratio of 2.
    small.setDevicePixelRatio(scale);
    return small;
}

namespace {

// One frame of the animated code set into the frame picture, on a canvas of the frame's
// size at the display's scale: framed animated templates show as a still in the grid.
QImage framedStill(const Frame& frame, const QImage& picture, const QImage& code) {
    // The layout is done in points, so the picture's scale and the display's may differ. A picture
    // of 600 × 400 pixels at ratio 2 measures 300 × 200 points, and at a display scale of 3 the
    // canvas becomes 900 × 600 pixels.
    const QSizeF size = picture.deviceIndependentSize();
    const QRectF rect = StyledRenderer::frameRect(frame, size, RenderProfile::FrameRect::Clamped);
    const double scale = DisplayScale::scale();
    QImage canvas(std::max(1, int(std::ceil(size.width() * scale))),
                  std::max(1, int(std::ceil(size.height() * scale))),
                  QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show through wherever the frame picture is
    // transparent.
    canvas.fill(Qt::transparent);
    // Set before the painter is created, so that everything below is drawn in points rather than
    // pixels.
    canvas.setDevicePixelRatio(scale);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), picture);
    // When the frame leaves no room for the code, the frame picture is returned alone.
    if (rect.width() > 0 && rect.height() > 0)
        painter.drawImage(rect, code);
    painter.end();
    return canvas;
}

// None when the template names no background picture or when no data is found for the name. A
// caller that gets bytes may therefore dereference the background and its name without checking
// again.
std::optional<QByteArray> backgroundGif(const Template& t) {
    if (!t.background || !t.background->picName)
        return std::nullopt;
    return TemplateManager::shared().gifDataForName(*t.background->picName);
}

// The animated code of `number` over its background, from the disk cache when it holds one
// that plays, otherwise rendered and written there. Leaves the bytes in the GIF cache.
// With `decodeStored` false, bytes from the disk come without their animation: a cell shows
// their first frame at once and decodes the rest itself (they played when written, and
// their checksum holds).
std::pair<QByteArray, std::shared_ptr<const AnimatedImage>>
animatedCode(qint64 number, const Template& t, GalleryCaches& caches, bool logged,
             bool decodeStored = true, bool diskOnly = false) {
    if (std::optional<QByteArray> stored = PreviewDiskCache::readGif(number)) {
        // The bytes come back with a null animation, so a caller that passes false must judge
        // success by the bytes and not by the animation.
        if (!decodeStored) {
            caches.qrGifCache.insert(number, *stored);
            return {*stored, nullptr};
        }
        if (auto animation = AnimatedImage::fromGif(*stored, AnimatedRenderer::kGifIntegrity)) {
            caches.qrGifCache.insert(number, *stored);
            return {*stored, std::move(animation)};
        }
        // A stored file that does not play is dropped, so that the render below, or a later one
        // after a disk-only call, can put a new one in its place.
        PreviewDiskCache::discardGif(number);
    }
    if (diskOnly)
        return {};
    const std::optional<QByteArray> background = backgroundGif(t);
    if (!background)
        return {};
    if (logged)
        Log::line(QStringLiteral("📍 Background GIF loaded: ") + *t.background->picName);
    const std::optional<QByteArray> gif = AnimatedRenderer::generateGalleryGIF(number, *background);
    if (!gif)
        return {};
    // The bytes enter the memory cache before they are known to play. The disk is stricter: it is
    // written only after the decoding below has succeeded.
    caches.qrGifCache.insert(number, *gif);
    QString error;
    auto animation = AnimatedImage::fromGif(*gif, AnimatedRenderer::kGifIntegrity, &error);
    if (!animation) {
        if (logged)
            Log::line(QStringLiteral("❌ Error creating GIF image: ") + error);
        return {*gif, nullptr};
    }
    PreviewDiskCache::writeGif(number, *gif);
    return {*gif, std::move(animation)};
}

// The preview stays None whenever there is no animation, whether the disk had nothing, the
// background was missing or the bytes did not play. A disk-only call also silences the log lines
// of animatedCode, since a miss there is not yet a failure.
GalleryPreview renderAnimated(qint64 number, const Template& t, GalleryCaches& caches,
                              DecodedGifCache* decoded, bool diskOnly = false) {
    GalleryPreview preview;
    auto [gif, animation] = animatedCode(number, t, caches, !diskOnly, true, diskOnly);
    if (!animation)
        return preview;
    if (decoded)
        decoded->insert(number, animation);
    std::optional<QImage> framePicture;
    // A frame whose picture cannot be found is treated like no frame, and the code then plays
    // unframed.
    if (t.frame && t.frame->picName)
        framePicture = TemplateManager::shared().imageForName(*t.frame->picName);
    if (framePicture) {
        preview.kind = GalleryPreview::Kind::Still;
        // Composed at the frame picture's full size first and reduced afterwards, so the code and
        // its frame shrink together.
        preview.still = fitToCell(framedStill(*t.frame, *framePicture, animation->frame(0)));
        return preview;
    }
    preview.kind = GalleryPreview::Kind::Animated;
    preview.animation = std::move(animation);
    preview.lineWhenShown =
        QStringLiteral("✅ Set GIF successfully for template ") + numberText(number);
    return preview;
}

// Both a disk hit and a fresh render end here, so they fill the cache, log and set the flag in the
// same way.
GalleryPreview stillPreview(qint64 number, const PreviewDiskCache::Still& still,
                            GalleryCaches& caches) {
    if (!still.framed)
        Log::line(QStringLiteral("ℹ️ Using default QR code for template ") +
                  numberText(number));
    caches.qrImageCache.insert(number, still.image);
    GalleryPreview preview;
    preview.kind = GalleryPreview::Kind::Still;
    preview.still = still.image;
    preview.defaultCode = !still.framed;
    return preview;
}

} // namespace

std::optional<GalleryPreview> stored(qint64 number, GalleryCaches& caches,
                                     DecodedGifCache* decoded) {
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
    if (!t)
        return std::nullopt; // the render says why
    if (isAnimated(*t)) {
        GalleryPreview preview = renderAnimated(number, *t, caches, decoded, true);
        // Kind None is turned into no value, which tells the caller to render. An empty preview
        // would look like a final answer.
        if (preview.kind == GalleryPreview::Kind::None)
            return std::nullopt;
        return preview;
    }
    const std::optional<PreviewDiskCache::Still> still = PreviewDiskCache::readStill(number);
    if (!still)
        return std::nullopt;
    return stillPreview(number, *still, caches);
}

bool preloadStored(qint64 number, GalleryCaches& caches, DecodedGifCache* decoded) {
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
    if (!t)
        return true; // nothing to preload: the cell render says why
    if (isAnimated(*t)) {
        auto [gif, animation] = animatedCode(number, *t, caches, false, false, true);
        // The bytes decide here, because a disk hit is asked for without decoding and brings no
        // animation.
        if (gif.isEmpty())
            return false;
        if (animation && decoded)
            decoded->insert(number, std::move(animation));
        return true;
    }
    const std::optional<PreviewDiskCache::Still> still = PreviewDiskCache::readStill(number);
    if (!still)
        return false;
    caches.qrImageCache.insert(number, still->image);
    return true;
}

// Reads neither the disk cache nor the memory caches and writes to neither, so the result is
// always newly drawn. An animated template fills only the GIF bytes, and any other fills only the
// still.
std::optional<DiskEntry> renderForDisk(qint64 number) {
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
    if (!t)
        return std::nullopt;
    DiskEntry entry;
    if (isAnimated(*t)) {
        const std::optional<QByteArray> background = backgroundGif(*t);
        if (!background)
            return std::nullopt;
        std::optional<QByteArray> gif = AnimatedRenderer::generateGalleryGIF(number, *background);
        // Only bytes that play are kept, as the render keeps them.
        if (!gif || !AnimatedImage::fromGif(*gif, AnimatedRenderer::kGifIntegrity))
            return std::nullopt;
        entry.gif = std::move(*gif);
        return entry;
    }
    const StyledRenderer::Outcome outcome =
        StyledRenderer::render(RenderProfile::galleryCell(), *t, number, numberText(number));
    if (!outcome.result)
        return std::nullopt;
    entry.still = PreviewDiskCache::Still{fitToCell(outcome.result->image), outcome.result->framed};
    return entry;
}

bool makeShippedPreviews(const QString& bundleRoot, const std::vector<qint64>& numbers,
                         const std::vector<double>& scales, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The digest is taken before anything is deleted, so a root without a pack leaves the existing
    // previews untouched.
    const std::optional<QString> digest = PreviewDiskCache::packDigest(bundleRoot);
    if (!digest)
        return fail(QStringLiteral("no template pack in ") + bundleRoot);
    const QString digestFile = PreviewDiskCache::shippedDigestFile(bundleRoot);
    QFile::remove(digestFile);
    // Removes the digest's whole folder with everything below it, so nothing unrelated may be kept
    // there.
    QDir(QFileInfo(digestFile).path()).removeRecursively();
    // A null value means the variable was not set. The restoring step below relies on this to
    // remove it again instead of leaving it empty.
    const QByteArray scaleBefore = qgetenv("VELUNOR_SCALE");
    // Animated codes do not depend on the scale: they are made once.
    std::map<qint64, QByteArray> gifs;
    std::mutex gifsLock;
    int failures = 0;
    for (double scale : scales) {
        // The variable belongs to the whole process, so it changes only between the parallel runs,
        // and each run draws at one scale.
        qputenv("VELUNOR_SCALE", QByteArray::number(scale));
        const QString folder = PreviewDiskCache::shippedFolderFor(bundleRoot, scale);
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot make ") + folder);
        // Whether each template's preview was written (or it gives none).
        const std::vector<bool> written =
            Dispatch::mapped<std::vector<bool>>(numbers, [&](qint64 number) {
                {
                    std::lock_guard guard(gifsLock);
                    // With scales 1, 2 and 3 an animated code is rendered in the first round, and
                    // the next two rounds only write the same bytes to their own folders.
                    if (auto it = gifs.find(number); it != gifs.end())
                        return PreviewDiskCache::writeGifTo(folder, number, it->second);
                }
                const std::optional<DiskEntry> entry = renderForDisk(number);
                // A template without a preview counts as done. Only failed writes are reported as
                // failures.
                if (!entry)
                    return true;
                if (entry->still)
                    return PreviewDiskCache::writeStillTo(folder, number, entry->still->image,
                                                          entry->still->framed);
                {
                    // The block releases the lock before the file is written, so other workers are
                    // held up only for the insertion.
                    std::lock_guard guard(gifsLock);
                    gifs.emplace(number, entry->gif);
                }
                return PreviewDiskCache::writeGifTo(folder, number, entry->gif);
            });
        // Counts writes, not templates: one number that fails at two scales adds 2.
        failures += int(std::count(written.begin(), written.end(), false));
    }
    if (scaleBefore.isNull())
        qunsetenv("VELUNOR_SCALE");
    else
        qputenv("VELUNOR_SCALE", scaleBefore);
    if (failures > 0)
        return fail(QString::number(failures) + QStringLiteral(" previews could not be written"));
    // Written last, and only when every preview was written. QSaveFile puts the file in place on
    // commit, so a failed write leaves no partial digest.
    QSaveFile out(digestFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(digest->toLatin1() + '\n') < 0 ||
        !out.commit())
        return fail(QStringLiteral("cannot write ") + digestFile);
    return true;
}

GalleryPreview render(qint64 number, GalleryCaches& caches, DecodedGifCache* decoded) {
    GalleryPreview preview;
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
    if (!t) {
        Log::line(QStringLiteral("❌ Failed to load template data for ID: ") + numberText(number));
        return preview;
    }
    if (isAnimated(*t))
        return renderAnimated(number, *t, caches, decoded);
    std::optional<PreviewDiskCache::Still> still = PreviewDiskCache::readStill(number);
    if (!still) {
        const StyledRenderer::Outcome outcome =
            StyledRenderer::render(RenderProfile::galleryCell(), *t, number, numberText(number));
        // Without a result the preview stays None and nothing is stored, so a later call tries the
        // render again.
        if (!outcome.result)
            return preview;
        // The reduced picture is what goes to disk, so a later read shows the same picture without
        // scaling it again.
        still = PreviewDiskCache::Still{fitToCell(outcome.result->image), outcome.result->framed};
        PreviewDiskCache::writeStill(number, still->image, still->framed);
    }
    return stillPreview(number, *still, caches);
}

// The group is left only after the results are in the caches, so code waiting on the group finds
// them there.
void preload(qint64 number, const std::shared_ptr<GalleryCaches>& caches,
             const std::shared_ptr<DecodedGifCache>& decoded, DispatchGroup group) {
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
    if (!t) {
        group.leave();
        return;
    }
    if (!isAnimated(*t)) {
        if (std::optional<PreviewDiskCache::Still> still = PreviewDiskCache::readStill(number)) {
            caches->qrImageCache.insert(number, still->image);
        } else {
            const StyledRenderer::Outcome outcome = StyledRenderer::render(
                RenderProfile::galleryPreload(), *t, number, numberText(number));
            if (outcome.result) {
                // Reduced once, so the memory cache and the disk receive the same picture.
                const QImage picture = fitToCell(outcome.result->image);
                caches->qrImageCache.insert(number, picture);
                PreviewDiskCache::writeStill(number, picture, outcome.result->framed);
            }
        }
        group.leave();
        return;
    }
    // Bytes from the disk arrive undecoded and go only into the GIF cache. Just a newly rendered
    // code brings an animation, which was decoded anyway to check that it plays.
    auto [gif, animation] = animatedCode(number, *t, *caches, false, false);
    if (animation && decoded)
        decoded->insert(number, std::move(animation));
    group.leave();
}

CacheLookup cached(qint64 number, const GalleryCaches& caches, const DecodedGifCache& decoded) {
    CacheLookup lookup;
    if (std::optional<QImage> still = caches.qrImageCache.object(number)) {
        lookup.state = CacheLookup::State::Ready;
        lookup.preview.kind = GalleryPreview::Kind::Still;
        lookup.preview.still = std::move(*still);
        return lookup;
    }
    const std::optional<QByteArray> gif = caches.qrGifCache.object(number);
    if (!gif)
        return lookup;
    // The same bytes share their storage, so a decoded animation is recognised at once.
    if (const auto animation = decoded.object(number);
        animation && *animation && (*animation)->data().constData() == gif->constData()) {
        // Reached only if the animation was made from this very byte array. Bytes that were
        // replaced since, even by equal ones in other storage, have a different address and fall
        // through to the first frame.
        lookup.state = CacheLookup::State::Ready;
        lookup.preview.kind = GalleryPreview::Kind::Animated;
        lookup.preview.animation = *animation;
        return lookup;
    }
    // QBuffer needs a pointer to a non-const array, which the constant cached value cannot give.
    QByteArray bytes = *gif;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    QImage first = reader.read();
    if (first.isNull()) {
        // Not even one frame: decoding the whole file says why.
        QString error;
        // The decoded result is dropped on purpose, as only the error text is wanted for the log.
        AnimatedImage::fromGif(*gif, AnimatedRenderer::kGifIntegrity, &error);
        Log::line(QStringLiteral("❌ Error setting cached GIF: ") + error);
        lookup.state = CacheLookup::State::Unplayable;
        return lookup;
    }
    lookup.state = CacheLookup::State::FirstFrame;
    lookup.preview.kind = GalleryPreview::Kind::Still;
    lookup.preview.still = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The bytes travel with the first frame so that the caller can pass them on to decode without
    // asking the cache again, where they might be gone by then.
    lookup.gif = *gif;
    return lookup;
}

// Pass the bytes as cached gave them, not a deep copy: cached later recognises the animation by
// their shared storage. On failure the decoded cache is left as it was.
std::shared_ptr<const AnimatedImage> decode(qint64 number, const QByteArray& gif,
                                            DecodedGifCache& decoded) {
    QString error;
    auto animation = AnimatedImage::fromGif(gif, AnimatedRenderer::kGifIntegrity, &error);
    if (!animation) {
        Log::line(QStringLiteral("❌ Error setting cached GIF: ") + error);
        return nullptr;
    }
    decoded.insert(number, animation);
    return animation;
}

} // namespace GalleryPreviews
