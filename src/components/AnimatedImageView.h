#pragma once

#include "components/AnimatedImage.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

// A picture view that shows a still picture or plays an animated one at its own frame delays.
// Playing pauses while the view is hidden and goes on when it is shown again.
class AnimatedImageView : public QWidget {
    Q_OBJECT

public:
    enum class ContentMode { AspectFit, AspectFill, ScaleToFill, Center };
    static constexpr int kLoopForever = -1;

    explicit AnimatedImageView(QWidget* parent = nullptr);

    // Shows the first frame; `loopCount` is how many times startAnimating plays it through:
    // -1 forever, 0 as the file says, n > 0 that many times.
    void setAnimatedImage(std::shared_ptr<const AnimatedImage> image, int loopCount = kLoopForever);
    std::shared_ptr<const AnimatedImage> animatedImage() const { return animated_; }
    // A still picture; drops any animated one.
    void setImage(const QImage& image);
    // The picture on screen: the current frame, or the still picture.
    QImage currentImage() const;

    int frameCount() const { return animated_ ? animated_->frameCount() : 0; }
    int currentFrame() const { return frame_; }
    // Shows frame `index` at once; a running animation goes on from there. False when out of range.
    bool showFrame(int index);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    int loopCount() const { return loopCount_; }

    void setContentMode(ContentMode mode);
    ContentMode contentMode() const { return mode_; }
    void setOpacity(qreal opacity);
    qreal opacity() const { return opacity_; }
    void setCornerRadius(qreal radius);

    QSize sizeHint() const override;

signals:
    void frameChanged(int index);
    // A limited loop count has been played through; the last frame stays.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void advance();
    void scheduleNext();
    int playsWanted() const;

    std::shared_ptr<const AnimatedImage> animated_;
    QImage still_;
    QTimer timer_;
    int frame_ = 0;
    int loopCount_ = kLoopForever;
    int playsDone_ = 0;
    bool animating_ = false;
    ContentMode mode_ = ContentMode::AspectFit;
    qreal opacity_ = 1.0;
    qreal cornerRadius_ = 0;
};
