#pragma once

#include "AdsComponent.h"
#include "platform/Screen.h"

class QPushButton;

// An interstitial or app-open advertisement over the whole window: the picture,
// an "Ad" badge and a close button. Tapping the picture opens the advertiser's page.
class FullScreenAdScreen : public Screen {
    Q_OBJECT
public:
    enum class Kind { Interstitial, AppOpen };
    FullScreenAdScreen(Kind kind, QImage picture, std::function<void()> open);

    QPushButton* closeButton() const { return close_; }
    // Runs once when the close button takes the screen away.
    std::function<void()> onClose;
    Kind kind() const { return kind_; }
    // The advertisement shown over `host` (a navigator's host), if any.
    static FullScreenAdScreen* current(QWidget* host);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF pictureRect() const;

    Kind kind_;
    QImage picture_;
    std::function<void()> open_;
    QPushButton* close_ = nullptr;
};

// A full-screen advertisement of the server component: presents a FullScreenAdScreen
// over the window of the root screen.
class PresentedFullScreenAd : public FullScreenAd {
public:
    PresentedFullScreenAd(FullScreenAdScreen::Kind kind, QImage picture, std::function<void()> open)
        : kind_(kind), picture_(std::move(picture)), open_(std::move(open)) {}
    void present(QWidget* root, std::function<void()> dismissed,
                 std::function<void(QString error)> failedToPresent) override;

private:
    FullScreenAdScreen::Kind kind_;
    QImage picture_;
    std::function<void()> open_;
};
