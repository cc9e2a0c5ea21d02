#pragma once

#include "qrcreate/PreviewDiskCache.h"
#include "templates/StyledRenderer.h"

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

class AnimatedImage;
class AnimatedImageView;

// A gallery cell's picture, made off the GUI thread and handed to a picture view on it.
struct GalleryPreview {
    enum class Kind {
        None,     // nothing to show: the cell keeps its placeholder
        Still,    // `still` (a code, or a framed animated template's first frame)
        Animated, // `animation`, played forever
    };
    Kind kind = Kind::None;
    QImage still;
    std::shared_ptr<const AnimatedImage> animation;
    bool defaultCode = false; // a still code without a frame picture
    QString lineWhenShown;    // the console line once the picture is on screen

    // Puts the picture into `view` (on the GUI thread).
    void showIn(AnimatedImageView* view) const;
};

// Animations decoded from the GIF cache's bytes, so that a cell can play one at once
// without decoding on the GUI thread. A decoded preview holds every frame (about 7 MB for
// 20 frames of 300 × 300), so only a page of them is kept.
using DecodedGifCache = MemoryCache<qint64, std::shared_ptr<const AnimatedImage>>;
inline constexpr int kDecodedGifLimit = 12;

namespace GalleryPreviews {

// The side of a grid cell in the phone-wide window (CategoryVC::itemSide(390)), in points.
inline constexpr double kPreviewSide = 180;

// `image` scaled down (smoothly, keeping its shape and scale) to fit a cell's square at its
// own scale; as it was when it fits already. Previews are kept at this size: a framed
// template's picture is several times a cell, and decoding it and scaling it down on every
// paint is what opening a page and scrolling would pay. Any thread.
QImage fitToCell(const QImage& image);

// What the gallery cell render makes of template `number`, with its console lines: the
// still code in the cell's style, or for an animated template the number's animated code
// over the background GIF (a framed one as one still frame inside its frame). Results go
// into the caches as the cell render puts them there. Safe on any thread, so cells and
// prefetching can render without holding up scrolling.
GalleryPreview render(qint64 number, GalleryCaches& caches, DecodedGifCache* decoded = nullptr);

// What the disk caches already hold for template `number`, as `render` would show it; none
// when it must be rendered (or has no template, which `render` reports). Any thread: it
// only reads and decodes, so it need not give way to the window as renders do.
std::optional<GalleryPreview> stored(qint64 number, GalleryCaches& caches,
                                     DecodedGifCache* decoded = nullptr);
// The page preloader's read of what the disk holds: true when nothing is left to render
// (the caches hold it, or there is no such template), false when `preload` must render it.
bool preloadStored(qint64 number, GalleryCaches& caches, DecodedGifCache* decoded);

// A template's preview as the disk caches keep it, rendered now exactly as the cell render
// draws it at the current scale: a still (and whether it is framed), or an animated code's
// GIF bytes. None when the template gives none. Any thread (the build's shipped previews).
struct DiskEntry {
    std::optional<PreviewDiskCache::Still> still;
    QByteArray gif;
};
std::optional<DiskEntry> renderForDisk(qint64 number);

// Draws the shipped previews of `numbers` of the pack at `bundleRoot` (the main bundle) at
// each of `scales`, then writes the pack's digest beside them; the old ones go first, so
// a set cut short is never taken for a whole one. A template that gives no preview is left
// to the gallery's render. False with `error` set when something could not be written.
// Sets VELUNOR_SCALE while it runs; call it where nothing else draws.
bool makeShippedPreviews(const QString& bundleRoot, const std::vector<qint64>& numbers,
                         const std::vector<double>& scales, QString* error = nullptr);

// The page preloader's render of one template: the still code with the preloading profile,
// or the bytes of its animated code; results go into the caches, nothing is shown. Leaves
// `group` on every path. Any thread.
// The animated code is also decoded into `decoded`, ready for its cell.
void preload(qint64 number, const std::shared_ptr<GalleryCaches>& caches,
             const std::shared_ptr<DecodedGifCache>& decoded, DispatchGroup group);

// What a cell finds in the caches: a still picture first, then GIF bytes.
struct CacheLookup {
    enum class State {
        Missing,
        Unplayable,
        Ready,
        FirstFrame, // GIF bytes not decoded yet: `preview.still` is their first frame
    };
    State state = State::Missing;
    GalleryPreview preview;
    QByteArray gif;
};
// Reads the caches on the GUI thread without decoding a whole GIF there: bytes whose
// animation is not in `decoded` answer their first frame, to be decoded with `decode`.
CacheLookup cached(qint64 number, const GalleryCaches& caches, const DecodedGifCache& decoded);

// The whole animation of cached GIF bytes, kept in `decoded`; none (logged as the cell's
// failure) when they do not play. Any thread.
std::shared_ptr<const AnimatedImage> decode(qint64 number, const QByteArray& gif,
                                            DecodedGifCache& decoded);

} // namespace GalleryPreviews
