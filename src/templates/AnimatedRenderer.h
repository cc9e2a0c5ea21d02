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
// Longest side of a written animated result, in pixels. Frames are written at the display's
// scale; beyond this a phone screen shows no more detail, while size and writing time grow
// with the square of the side.
inline constexpr int kMaxResultSide = 720;

// Gallery previews: small cells that many GIFs share, so fewest colours and fastest search.
GifWriteOptions galleryGifOptions();
// Saved and shared animated results, looked at full screen: more colours, one shared palette,
// no dithering, and only the changed part of each frame.
GifWriteOptions resultGifOptions();

// The gallery's animated code: the template number in black on clear over every frame of
// the background GIF, 300 × 300, 0.1 s a frame, on the calling thread. Shared with the
// gallery's page preloader so both cache the same bytes.
std::optional<QByteArray> generateGalleryGIF(qint64 number, const QByteArray& backgroundGif);

// The still code laid over a playing background: the payload in the template's start colour
// (black without one) on clear, `side` pixels square.
std::optional<QImage> generateOverlay(const QString& payload, const Template& t,
                                      int side = StyledRenderer::kCodeSize,
                                      QString* error = nullptr);

// Pixels of a written frame for a background frame of `points`: the display's scale, the
// longest side limited to kMaxResultSide.
QSize resultFrameSize(QSizeF points);

// Every animated result is composed here: each background frame on a transparent canvas of
// resultFrameSize, the code drawn over the whole area at 80 percent opacity. Frames are
// composed in parallel; null ones are skipped.
std::vector<QImage> composeFrames(const std::vector<QImage>& backgrounds, const QImage& overlay);

// The GIF of an animated result, as saved, shared and written by the create job: the
// template's background GIF with the payload's code over every frame, 0.1 s a frame, looping
// forever. Safe off the main thread. None, with the reason, when the background cannot be
// found or read or the payload does not fit a QR code.
std::optional<QByteArray> resultGIF(const QString& payload, const Template& t,
                                    QString* error = nullptr);
// The same over background GIF bytes already at hand.
std::optional<QByteArray> resultGIFWithBackground(const QString& payload, const Template& t,
                                                  const QByteArray& backgroundGif,
                                                  QString* error = nullptr);

// What the result screen hands over so the animated start can fill in its picture area.
// Nothing is touched once `screen` is gone.
struct ResultTarget {
    QPointer<QWidget> screen;
    QPointer<QWidget> card;                               // the rounded card ("ShowQR")
    std::function<AnimatedImageView*()> imageView;        // the screen's current picture view
    std::function<void(AnimatedImageView*)> setImageView; // adopts the GIF view
};

// Composes every frame the result's GIF view plays with its overlay (its first child
// view, when there is one) and turns them into GIF bytes of 0.1 s a frame: the same bytes as
// resultGIF. On the main thread (it steps the view).
std::optional<QByteArray> composeResultGIF(AnimatedImageView* gifView);
// The same, written to `path` atomically.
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

// An endlessly looping GIF of the pictures, each shown for duration / count seconds, written
// with the result settings. None for an empty list or when encoding fails. Pictures without
// pixels are skipped.
std::optional<QByteArray> makeGIFData(const std::vector<QImage>& frames, double totalDuration);
