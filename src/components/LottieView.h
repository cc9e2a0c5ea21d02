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

    void setLoopForever(bool loop) { loop_ = loop; }
    void play();
    void stop();
    bool isPlaying() const { return timer_.isActive(); }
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
    bool loop_ = true;
};
