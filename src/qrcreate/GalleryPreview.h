#pragma once

#include "templates/StyledRenderer.h"

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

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

namespace GalleryPreviews {

// What the gallery cell render makes of template `number`, with its console lines: the
// still code in the cell's style, or for an animated template the number's animated code
// over the background GIF (a framed one as one still frame inside its frame). Results go
// into the caches as the cell render puts them there. Safe on any thread, so cells and
// prefetching can render without holding up scrolling.
GalleryPreview render(qint64 number, GalleryCaches& caches);

// The page preloader's render of one template: the still code with the preloading profile,
// or the bytes of its animated code; results go into the caches, nothing is shown. Leaves
// `group` on every path. Any thread.
void preload(qint64 number, const std::shared_ptr<GalleryCaches>& caches, DispatchGroup group);

// What a cell finds in the caches: a still picture first, then GIF bytes.
struct CacheLookup {
    enum class State { Missing, Unplayable, Ready };
    State state = State::Missing;
    GalleryPreview preview;
};
// Cached GIF bytes that do not play are logged and reported as unplayable.
CacheLookup cached(qint64 number, const GalleryCaches& caches);

} // namespace GalleryPreviews
