/*
 * Builds immutable animations from GIF bytes or from ready frames, and answers questions about
 * frames and timing. For a GIF, the limits are checked from the block structure first, and only
 * then does the codec decode the frames. Both factories return null when they refuse their input,
 * so an animation that exists has been filled completely.
 */
#include "components/AnimatedImage.h"

QString AnimatedImage::limitProblem(const QByteArray& gif) {
    const std::optional<GifInfo> info = GifCodec::inspect(gif);
    if (!info)
        return {};
    const QSize canvas = info->screenSize;
    // A frame cut off at the end of the file counts too: 500 complete frames and a partial one
    // make 501 and are refused.
    const int frames = info->completeFrames + (info->truncated ? 1 : 0);
    if (frames > kMaxFrames)
        return QStringLiteral("%1 frames (at most %2)").arg(frames).arg(kMaxFrames);
    if (canvas.width() > kMaxSide || canvas.height() > kMaxSide)
        return QStringLiteral("%1 x %2 pixels (at most %3 a side)")
            .arg(canvas.width())
            .arg(canvas.height())
            .arg(kMaxSide);
    // Large sides leave room for few frames: at 2048 x 2048, 8 frames just reach the limit and a
    // ninth exceeds it.
    const qint64 pixels = qint64(canvas.width()) * canvas.height() * frames;
    if (pixels > kMaxDecodedPixels)
        return QStringLiteral("%1 frames of %2 x %3 pixels, %4 pixels in all (at most %5)")
            .arg(frames)
            .arg(canvas.width())
            .arg(canvas.height())
            .arg(pixels)
            .arg(kMaxDecodedPixels);
    return {};
}

std::shared_ptr<const AnimatedImage> AnimatedImage::fromGif(const QByteArray& gif, double integrity,
                                                            QString* error) {
    if (const QString problem = limitProblem(gif); !problem.isEmpty()) {
        if (error)
            *error = QStringLiteral("The GIF is too large: ") + problem;
        return nullptr;
    }
    // The codec receives `error` itself, so its own description reaches the caller.
    std::optional<GifAnimation> animation = GifCodec::decodeAnimation(gif, integrity, error);
    if (!animation)
        return nullptr;
    std::shared_ptr<AnimatedImage> image(new AnimatedImage);
    image->frames_ = std::move(animation->frames);
    image->size_ = animation->size;
    image->loopCount_ = animation->loopCount;
    image->data_ = gif;
    return image;
}

std::shared_ptr<const AnimatedImage> AnimatedImage::fromFrames(std::vector<GifFrame> frames,
                                                               int loopCount) {
    if (frames.empty())
        return nullptr;
    for (const GifFrame& frame : frames)
        if (frame.image.isNull())
            return nullptr;
    std::shared_ptr<AnimatedImage> image(new AnimatedImage);
    // Taken from the first frame, and before the move below empties the list.
    image->size_ = frames.front().image.size();
    image->frames_ = std::move(frames);
    image->loopCount_ = loopCount;
    return image;
}

QImage AnimatedImage::frame(int index) const {
    if (index < 0 || index >= frameCount())
        return QImage();
    return frames_[size_t(index)].image;
}

int AnimatedImage::delayMs(int index) const {
    if (index < 0 || index >= frameCount())
        return 0;
    return frames_[size_t(index)].delayMs;
}

int AnimatedImage::displayDelayMs(int index) const {
    const int stored = delayMs(index);
    // Stored delays of 0 and 10 both become 100, while 20 stays 20.
    return stored <= 10 ? 100 : stored;
}

// Sums the delays as played, not as stored: three frames without timing last 300 ms.
int AnimatedImage::totalDurationMs() const {
    int total = 0;
    for (int i = 0; i < frameCount(); ++i)
        total += displayDelayMs(i);
    return total;
}
