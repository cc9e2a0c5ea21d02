#include "FuzzSupport.h"
#include "components/AnimatedImage.h"
#include "components/GifCodec.h"
#include "templates/AnimatedRenderer.h"

// A GIF read into an animated picture as the renderers and the gallery read template
// backgrounds, then played through once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ensureApplication();
    const QByteArray gif = Fuzz::bytes(data, size);
    (void)GifCodec::inspect(gif);
    (void)AnimatedImage::limitProblem(gif);
    QString error;
    const auto animation = AnimatedImage::fromGif(gif, AnimatedRenderer::kGifIntegrity, &error);
    if (!animation) {
        if (error.isEmpty())
            std::abort(); // a refused GIF always says why
        return 0;
    }
    if (animation->frameCount() < 1 || animation->frameCount() > AnimatedImage::kMaxFrames)
        std::abort();
    for (int i = 0; i < animation->frameCount(); ++i) {
        const QImage frame = animation->frame(i);
        if (frame.isNull() || frame.size() != animation->size())
            std::abort(); // every frame is the whole canvas
        (void)animation->displayDelayMs(i);
    }
    (void)animation->totalDurationMs();
    return 0;
}
