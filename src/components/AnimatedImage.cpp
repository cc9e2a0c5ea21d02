#include "components/AnimatedImage.h"

std::shared_ptr<const AnimatedImage> AnimatedImage::fromGif(const QByteArray& gif, double integrity,
                                                            QString* error) {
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
    return stored <= 10 ? 100 : stored;
}

int AnimatedImage::totalDurationMs() const {
    int total = 0;
    for (int i = 0; i < frameCount(); ++i)
        total += displayDelayMs(i);
    return total;
}
