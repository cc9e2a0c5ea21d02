#pragma once

#include "components/GifCodec.h"

#include "templates/StyledRenderer.h"
#include "templates/Template.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AnimatedImageView;

namespace AnimatedRenderer {

// Players are asked to accept a GIF when this share of its begun frames is intact.
inline constexpr double kGifIntegrity = 0.8;
inline constexpr double kOverlayOpacity = 0.8;
inline constexpr double kFrameSeconds = 0.1;

// How animated codes are written: one shared palette from the fastest search, no
// dithering, and only the changed part of each frame. Measured on the pack's backgrounds
// with the code laid over them, this is faster, smaller and closer to the composed frames
// than dithered or slower searches (a code's flat colours gain nothing from dithering).
GifWriteOptions codeGifOptions();

// The gallery's animated code: the template number in black on clear over every frame of
// the background GIF, 300 × 300, 0.1 s a frame, on the calling thread. Shared with the
// gallery's page preloader so both cache the same bytes.
std::optional<QByteArray> generateGalleryGIF(qint64 number, const QByteArray& backgroundGif);

// The still code laid over a playing background on the result screen: the payload in the
// template's start colour (black without one) on clear.
std::optional<QImage> generateOverlay(const QString& payload, const Template& t);

// Each background frame with the code drawn over the whole frame at 80 percent opacity, on a
// transparent canvas of the frame's size at the display's scale. Null frames are skipped.
std::vector<QImage> composeFrames(const std::vector<QImage>& backgrounds, const QImage& overlay);

// What the result screen hands over so the animated start can fill in its picture area.
// Nothing is touched once `screen` is gone.
struct ResultTarget {
    QPointer<QWidget> screen;
    QPointer<QWidget> card;                               // the rounded card ("ShowQR")
    std::function<AnimatedImageView*()> imageView;        // the screen's current picture view
    std::function<void(AnimatedImageView*)> setImageView; // adopts the GIF view
};

// Composes every frame the result's GIF view plays with its overlay (its first child
// view, when there is one) and turns them into GIF bytes of 0.1 s a frame.
std::optional<QByteArray> composeResultGIF(AnimatedImageView* gifView);
// The same, written to `path` atomically with the GIF codec.
bool writeResultGIF(AnimatedImageView* gifView, const QString& path, QString* error = nullptr);

} // namespace AnimatedRenderer

// Gallery cell of an animated template, on the main thread: the cached GIF first, then a
// fresh one that replaces it. Framed templates show one still frame inside the frame.
// `completion` runs after the cached picture (if any) and once more at the end.
void renderGalleryGIF(qint64 number, const Template& t, AnimatedImageView* view,
                      std::shared_ptr<GalleryCaches> caches, std::function<void()> completion);

// Result screen: plays the template's background GIF in a new view inside the card and lays
// the payload's code over it at 80 percent opacity. The view work runs on the main queue.
void startAnimatedResult(const QString& payload, const Template& t,
                         AnimatedRenderer::ResultTarget target);

// An endlessly looping GIF of the pictures, each shown for duration / count seconds.
// None for an empty list or when encoding fails. Pictures without pixels are skipped.
std::optional<QByteArray> makeGIFData(const std::vector<QImage>& frames, double totalDuration);
