#pragma once

#include "components/GifCodec.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

// An animation decoded once into its own list of frames, so any frame can be shown at any
// time. Immutable once made; share it between views and threads as a shared pointer.
class AnimatedImage {
public:
    // Animations past these are refused before any frame is decoded: a background plays a
    // few dozen frames, while a small file can hold ten thousand (seconds of decoding and
    // gigabytes of frames, composed and written again for a saved code).
    static constexpr int kMaxFrames = 500;
    static constexpr int kMaxSide = 2048;
    static constexpr qint64 kMaxDecodedPixels = 32LL * 1024 * 1024; // all frames together

    // What puts `gif` past the limits ("10000 frames (at most 500)"), read from its block
    // structure alone; empty when it is within them or is no GIF at all (decoding tells what
    // is wrong with those).
    static QString limitProblem(const QByteArray& gif);

    // `integrity` (0..1) is the share of the frames begun in the file that must be intact;
    // a damaged or cut-off GIF with fewer good frames is refused with a description, and so
    // is one past the limits.
    static std::shared_ptr<const AnimatedImage>
    fromGif(const QByteArray& gif, double integrity = 1.0, QString* error = nullptr);
    // Frames already decoded or drawn; none when the list is empty or a frame has no picture.
    static std::shared_ptr<const AnimatedImage> fromFrames(std::vector<GifFrame> frames,
                                                           int loopCount = 0);

    int frameCount() const { return int(frames_.size()); }
    QImage frame(int index) const;
    // The delay stored for a frame; 0 when the file gives none.
    int delayMs(int index) const;
    // How long a player shows a frame: like browsers, a stored delay of 10 ms or less means
    // 100 ms, so that GIFs without real timing do not spin.
    int displayDelayMs(int index) const;
    int totalDurationMs() const;
    QSize size() const { return size_; }
    // As stored in the file: 0 = forever, n = n repeats after the first play, -1 = play once.
    int loopCount() const { return loopCount_; }
    // The GIF bytes it was made from (empty when made from frames).
    QByteArray data() const { return data_; }

private:
    AnimatedImage() = default;

    std::vector<GifFrame> frames_;
    QSize size_;
    int loopCount_ = 0;
    QByteArray data_;
};
