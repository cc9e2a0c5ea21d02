#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace rlottie {
class Animation;
}

// Plays a Lottie vector animation (rendered with rlottie) inside a view.
class LottieView : public QWidget {
    Q_OBJECT
public:
    explicit LottieView(QWidget* parent = nullptr);
    ~LottieView() override;

    // Loads "<name>.json" from the main resource bundle; false when it is missing or invalid.
    bool loadNamed(const QString& name);
    bool loadData(const QByteArray& json, const QString& cacheKey);

    // Frames a second the view shows at most and at least; the file's own rate is kept
    // outside that range by skipping or holding frames.
    static constexpr double kMaxFramesPerSecond = 60.0;
    static constexpr double kMinFramesPerSecond = 1.0;
    static constexpr double kDefaultFramesPerSecond = 30.0;

    void setLoopForever(bool loop) { loop_ = loop; }
    void play();
    void stop();
    bool isPlaying() const { return timer_.isActive(); }
    // Milliseconds between two shown frames while playing.
    int frameIntervalMs() const { return timer_.interval(); }
    int frameCount() const;
    int currentFrame() const { return frame_; }
    // The current frame drawn at `pixels`.
    QImage render(QSize pixels, int frame) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void advance();
    std::unique_ptr<rlottie::Animation> animation_;
    QTimer timer_;
    int frame_ = 0;
    double position_ = 0;       // the animation's frame, with the part a tick has not finished
    double framesPerTick_ = 1;  // animation frames per shown frame
    bool loop_ = true;
};
