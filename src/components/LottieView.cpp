/*
 * A timer drives playback, and painting draws the frame the timer last chose. Loading replaces the
 * animation and rewinds it. Playing turns the file's frame rate into a timer interval and a step
 * per tick; each tick adds that step to a fractional position, whose whole part becomes the
 * current frame, and asks for a repaint. The paint handler renders that frame in device pixels.
 */
#include "LottieView.h"

#include "platform/ResourceBundle.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <rlottie.h>

LottieView::LottieView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&timer_, &QTimer::timeout, this, &LottieView::advance);
}

LottieView::~LottieView() = default;

bool LottieView::loadNamed(const QString& name) {
    const auto path = ResourceBundle::main().path(name, QStringLiteral("json"));
    if (!path)
        return false;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return loadData(file.readAll(), *path);
}

bool LottieView::loadData(const QByteArray& json, const QString& cacheKey) {
    animation_ = rlottie::Animation::loadFromData(json.toStdString(), cacheKey.toStdString(), "",
                                                  false);
    frame_ = 0;
    position_ = 0;
    update();
    return animation_ != nullptr;
}

int LottieView::frameCount() const { return animation_ ? int(animation_->totalFrame()) : 0; }

void LottieView::play() {
    if (!animation_)
        return;
    const double fps = animation_->frameRate();
    const double wanted = std::isfinite(fps) && fps > 0 ? fps : kDefaultFramesPerSecond;
    // Past the screen's rate frames would never be seen, and a file asking for thousands a
    // second would spin a 0 ms timer; such animations skip frames to keep their speed.
    const double shown = std::clamp(wanted, kMinFramesPerSecond, kMaxFramesPerSecond);
    // At 120 frames a second the shown rate is 60, so a tick every 17 ms moves 2 frames; at 0.5
    // the shown rate is 1, so a tick moves half a frame and each picture stays for two ticks.
    framesPerTick_ = wanted / shown;
    position_ = frame_;
    timer_.start(int(std::lround(1000.0 / shown)));
}

void LottieView::stop() { timer_.stop(); }

void LottieView::advance() {
    const int total = frameCount();
    if (total <= 0)
        return;
    position_ += framesPerTick_;
    if (position_ >= total) {
        if (!loop_) {
            frame_ = total - 1;
            timer_.stop();
            update();
            return;
        }
        // The overshoot is carried into the next round to keep the speed even: with 10 frames,
        // 11.5 becomes 1.5 and frame 1 is shown.
        position_ = std::fmod(position_, double(total));
    }
    frame_ = int(position_);
    update();
}

QImage LottieView::render(QSize pixels, int frame) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!animation_ || pixels.isEmpty())
        return image;
    // rlottie draws straight into the image's memory, so the surface needs the real row stride and
    // must not be used after the image is gone.
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), size_t(pixels.width()),
                             size_t(pixels.height()), size_t(image.bytesPerLine()));
    animation_->renderSync(size_t(frame), surface);
    return image;
}

void LottieView::paintEvent(QPaintEvent*) {
    if (!animation_)
        return;
    const qreal dpr = devicePixelRatioF();
    size_t w = 0, h = 0;
    animation_->size(w, h);
    // Aspect fit.
    QSizeF box(size());
    QSizeF natural{double(w), double(h)};
    if (natural.isEmpty())
        natural = box;
    // A 400×400 animation in a 200×100 view becomes 100×100, drawn at x = 50; with a pixel ratio
    // of 2 it is rendered at 200×200.
    natural.scale(box, Qt::KeepAspectRatio);
    QImage frame = render((natural * dpr).toSize(), frame_);
    frame.setDevicePixelRatio(dpr);
    QPainter p(this);
    p.drawImage(QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2), frame);
}
