#include "AnimatedRenderer.h"

#include "components/AnimatedImage.h"
#include "components/AnimatedImageView.h"
#include "components/GifCodec.h"
#include "components/GifQRGenerator.h"
#include "platform/DisplayScale.h"
#include "platform/Log.h"
#include "templates/ColorHex.h"
#include "templates/TemplateManager.h"

#include <QPainter>
#include <cmath>

namespace AnimatedRenderer {

GifWriteOptions codeGifOptions() {
    GifWriteOptions options;
    options.loopCount = 0;
    options.sharedPalette = true;
    options.optimizeFrames = true;
    options.speed = 10;
    options.dithering = 0.0f;
    options.quality = 65;
    return options;
}

namespace {

constexpr int kCodeSize = StyledRenderer::kCodeSize;
// Raw settings the generator has always been given: the background laid in by aspect-fill,
// and its first point shape.
constexpr int kBackgroundFit = 3;
constexpr int kPointShape = 0;

GifQRGenerator makeGenerator(const QString& content, const QColor& foreground) {
    GifQRGenerator generator(content, GifQRGenerator::TextEncoding::Utf8,
                             QSize(kCodeSize, kCodeSize));
    generator.setForegroundColor(foreground);
    generator.setBackgroundColor(Qt::transparent);
    generator.setBackgroundFit(kBackgroundFit);
    generator.setPointShape(kPointShape);
    return generator;
}

QImage transparentCanvas(QSizeF points, double scale) {
    QImage canvas(std::max(1, int(std::ceil(points.width() * scale))),
                  std::max(1, int(std::ceil(points.height() * scale))),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(scale);
    return canvas;
}

QSizeF pointSize(const QImage& picture) {
    return picture.deviceIndependentSize();
}

// One frame of the animated code set into the frame picture: galleries show framed
// animated templates as a still.
QImage framedStill(const Template& t, const QImage& framePicture, const QImage& codeFrame) {
    const QSizeF size = pointSize(framePicture);
    const QRectF rect =
        StyledRenderer::frameRect(*t.frame, size, RenderProfile::FrameRect::Clamped);
    QImage canvas = transparentCanvas(size, DisplayScale::scale());
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), framePicture);
    if (rect.width() > 0 && rect.height() > 0)
        painter.drawImage(rect, codeFrame);
    painter.end();
    return canvas;
}

} // namespace

std::optional<QByteArray> generateGalleryGIF(qint64 number, const QByteArray& backgroundGif) {
    const GifQRGenerator generator = makeGenerator(QString::number(number), Qt::black);
    GifQRGenerator::AnimationOptions options;
    options.frameDelayMs = int(kFrameSeconds * 1000);
    options.multithreaded = false;
    options.gif = codeGifOptions();
    return generator.generateGif(backgroundGif, options);
}

std::optional<QImage> generateOverlay(const QString& payload, const Template& t) {
    QColor foreground = Qt::black;
    if (t.foreground && t.foreground->startColor)
        foreground = colorFromHex(*t.foreground->startColor).value_or(QColor(Qt::black));
    return makeGenerator(payload, foreground).generate();
}

std::vector<QImage> composeFrames(const std::vector<QImage>& backgrounds, const QImage& overlay) {
    const double scale = DisplayScale::scale();
    std::vector<QImage> frames;
    frames.reserve(backgrounds.size());
    for (const QImage& background : backgrounds) {
        if (background.isNull())
            continue;
        const QRectF area(QPointF(0, 0), pointSize(background));
        QImage canvas = transparentCanvas(area.size(), scale);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, background);
        if (!overlay.isNull()) {
            painter.setOpacity(kOverlayOpacity);
            painter.drawImage(area, overlay);
        }
        painter.end();
        frames.push_back(std::move(canvas));
    }
    return frames;
}

namespace {

// The frames a result's GIF view plays and the code lying over them.
struct ResultFrames {
    std::vector<QImage> backgrounds;
    QImage overlay;
};

ResultFrames collectFrames(AnimatedImageView* gifView) {
    ResultFrames collected;
    if (!gifView)
        return collected;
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

std::vector<GifFrame> gifFrames(const std::vector<QImage>& pictures, double totalDuration,
                                int count) {
    const int delayMs = count > 0 ? int(std::lround(totalDuration / count * 1000.0)) : 0;
    std::vector<GifFrame> frames;
    for (const QImage& picture : pictures)
        if (!picture.isNull())
            frames.push_back(GifFrame{picture, delayMs});
    return frames;
}

GifWriteOptions resultGifOptions() {
    GifWriteOptions options = codeGifOptions();
    options.scaleToFirstFrame = true;
    return options;
}

} // namespace

std::optional<QByteArray> composeResultGIF(AnimatedImageView* gifView) {
    const ResultFrames collected = collectFrames(gifView);
    if (!gifView)
        return std::nullopt;
    const int count = gifView->frameCount();
    return makeGIFData(composeFrames(collected.backgrounds, collected.overlay),
                       count * kFrameSeconds);
}

bool writeResultGIF(AnimatedImageView* gifView, const QString& path, QString* error) {
    const ResultFrames collected = collectFrames(gifView);
    const int count = gifView ? gifView->frameCount() : 0;
    const std::vector<GifFrame> frames = gifFrames(
        composeFrames(collected.backgrounds, collected.overlay), count * kFrameSeconds, count);
    if (frames.empty()) {
        if (error)
            *error = QStringLiteral("There are no frames to write");
        return false;
    }
    return GifCodec::write(path, frames, resultGifOptions(), error);
}

} // namespace AnimatedRenderer

using namespace AnimatedRenderer;

void renderGalleryGIF(qint64 number, const Template& t, AnimatedImageView* view,
                      std::shared_ptr<GalleryCaches> caches, std::function<void()> completion) {
    auto complete = [&completion] {
        if (completion)
            completion();
    };
    const QString numberText = QString::number(number);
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
            Log::line(QStringLiteral("❌ Error loading cached GIF: ") + error);
        }
    }

    if (t.background && t.background->picName) {
        const QString picName = *t.background->picName;
        if (const auto background = TemplateManager::shared().gifDataForName(picName)) {
            Log::line(QStringLiteral("📍 Background GIF loaded: ") + picName);
            if (const std::optional<QByteArray> gif = generateGalleryGIF(number, *background)) {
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
                        Dispatch::onMain([target, t, picture = *framePicture, animated] {
                            if (target)
                                target->setImage(framedStill(t, picture, animated->frame(0)));
                        });
                    } else {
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
        gifView->setGeometry(bounds.adjusted(20, 20, -20, -20));
        gifView->setContentMode(AnimatedImageView::ContentMode::AspectFit);
        gifView->setCornerRadius(10);
        QString error;
        if (auto animated = AnimatedImage::fromGif(gif, kGifIntegrity, &error)) {
            gifView->setAnimatedImage(animated, AnimatedImageView::kLoopForever);
            gifView->startAnimating();
            Log::line(QStringLiteral("✅ Successfully set GIF animation"));
            gifView->setParent(card);
            gifView->show();
            if (target.setImageView)
                target.setImageView(gifView);
        } else {
            Log::line(QStringLiteral("❌ Error setting up GIF: ") + error);
            delete gifView;
        }

        const std::optional<QImage> code = generateOverlay(payload, t);
        if (!code)
            return;
        AnimatedImageView* imageView = target.imageView ? target.imageView() : nullptr;
        auto* overlay = new AnimatedImageView(imageView);
        overlay->setGeometry(imageView ? imageView->rect() : QRect());
        overlay->setContentMode(AnimatedImageView::ContentMode::AspectFit);
        overlay->setImage(*code);
        overlay->setOpacity(kOverlayOpacity);
        if (imageView)
            overlay->show();
        else
            delete overlay; // no view to lie over
    });
}

std::optional<QByteArray> makeGIFData(const std::vector<QImage>& pictures, double totalDuration) {
    const std::vector<GifFrame> frames =
        AnimatedRenderer::gifFrames(pictures, totalDuration, int(pictures.size()));
    if (frames.empty())
        return std::nullopt;
    return GifCodec::encode(frames, AnimatedRenderer::resultGifOptions());
}
