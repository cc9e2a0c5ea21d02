/*
 * Shows a still picture or plays an animation, scaled, faded and clipped to rounded corners.
 * Playback runs on a single-shot timer: scheduleNext() arms it for the current frame's delay, and
 * advance() moves on a frame, counts finished plays and arms it again. Whether the view should be
 * playing is kept apart from whether the timer runs, so hiding the view or swapping its picture
 * does not end playback.
 */
#include "components/AnimatedImageView.h"

#include <QPainter>
#include <QPainterPath>

AnimatedImageView::AnimatedImageView(QWidget* parent) : QWidget(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &AnimatedImageView::advance);
}

void AnimatedImageView::setAnimatedImage(std::shared_ptr<const AnimatedImage> image,
                                         int loopCount) {
    timer_.stop();
    animated_ = std::move(image);
    still_ = QImage();
    loopCount_ = loopCount;
    frame_ = 0;
    playsDone_ = 0;
    // A view that was already animating plays the new animation from its first frame without
    // another startAnimating().
    if (animating_)
        scheduleNext();
    updateGeometry();
    update();
}

// The wish to animate survives a still picture, so an animation set later starts by itself.
void AnimatedImageView::setImage(const QImage& image) {
    timer_.stop();
    animated_.reset();
    still_ = image;
    frame_ = 0;
    updateGeometry();
    update();
}

QImage AnimatedImageView::currentImage() const {
    return animated_ ? animated_->frame(frame_) : still_;
}

bool AnimatedImageView::showFrame(int index) {
    if (index < 0 || index >= frameCount())
        return false;
    frame_ = index;
    update();
    emit frameChanged(index);
    if (animating_) {
        // Stopped separately because scheduleNext() may return without arming the timer; otherwise
        // the chosen frame gets its full delay.
        timer_.stop();
        scheduleNext();
    }
    return true;
}

void AnimatedImageView::startAnimating() {
    if (animating_)
        return;
    animating_ = true;
    playsDone_ = 0;
    scheduleNext();
}

void AnimatedImageView::stopAnimating() {
    animating_ = false;
    timer_.stop();
}

// The view's own count wins: above 0 it is the number of plays, below 0 it means no end. At 0 the
// file decides, and a stored 2 means 3 plays, as the first is not a repeat. The answer -1 stands
// for endless play.
int AnimatedImageView::playsWanted() const {
    if (loopCount_ > 0)
        return loopCount_;
    if (loopCount_ < 0 || !animated_)
        return -1;
    const int stored = animated_->loopCount();
    return stored == 0 ? -1 : stored < 0 ? 1 : stored + 1;
}

void AnimatedImageView::scheduleNext() {
    // Hidden views keep their place but use no timer; showEvent picks up again.
    if (!animating_ || frameCount() < 2 || !isVisible())
        return;
    timer_.start(animated_->displayDelayMs(frame_));
}

void AnimatedImageView::advance() {
    if (!animated_ || !animating_)
        return;
    int next = frame_ + 1;
    if (next >= frameCount()) {
        ++playsDone_;
        const int wanted = playsWanted();
        if (wanted >= 0 && playsDone_ >= wanted) {
            // Cleared before the signal, so a slot may call startAnimating() again. The last frame
            // stays on show, as the index has not been wrapped.
            animating_ = false;
            emit finished();
            return;
        }
        next = 0;
    }
    frame_ = next;
    update();
    // A slot may stop playback here; scheduleNext() checks the flag again and then leaves the
    // timer idle.
    emit frameChanged(frame_);
    scheduleNext();
}

void AnimatedImageView::setContentMode(ContentMode mode) {
    mode_ = mode;
    update();
}

void AnimatedImageView::setOpacity(qreal opacity) {
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

void AnimatedImageView::setCornerRadius(qreal radius) {
    cornerRadius_ = std::max<qreal>(0, radius);
    update();
}

QSize AnimatedImageView::sizeHint() const {
    const QImage image = currentImage();
    // In device-independent units: a 200-pixel-wide picture with a ratio of 2 asks for 100.
    return image.isNull() ? QSize(100, 100) : image.deviceIndependentSize().toSize();
}

void AnimatedImageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame that was showing gets its whole delay again, not the rest of it.
    if (animating_ && !timer_.isActive())
        scheduleNext();
}

void AnimatedImageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void AnimatedImageView::paintEvent(QPaintEvent*) {
    const QImage image = currentImage();
    if (image.isNull() || opacity_ <= 0)
        return;
    const QRectF bounds = rect();
    const QSizeF picture = image.deviceIndependentSize();
    QRectF target = bounds;
    switch (mode_) {
    case ContentMode::ScaleToFill:
        break;
    case ContentMode::AspectFit:
    case ContentMode::AspectFill: {
        const double sx = bounds.width() / picture.width();
        const double sy = bounds.height() / picture.height();
        // For a 200 x 100 picture in a 100 x 100 view the ratios are 0.5 and 1: fitting takes 0.5
        // and draws 100 x 50, filling takes 1 and lets 50 overflow on either side.
        const double scale = mode_ == ContentMode::AspectFit ? std::min(sx, sy) : std::max(sx, sy);
        target.setSize(picture * scale);
        target.moveCenter(bounds.center());
        break;
    }
    case ContentMode::Center:
        target.setSize(picture);
        target.moveCenter(bounds.center());
        break;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity_);
    if (cornerRadius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
        painter.setClipPath(clip);
    } else {
        // Filled and centred pictures can be larger than the view, so square corners need a clip
        // as well.
        painter.setClipRect(bounds);
    }
    painter.drawImage(target, image);
}
