#pragma once

#include "DocumentCamera.h"
#include "PageDetector.h"

#include <QElapsedTimer>
#include <QImage>
#include <memory>
#include <optional>

class CaptureSession;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;
class DocumentCameraPreview;

// The document camera: a live picture with the page it finds outlined, taken by the
// shutter or by itself once the page holds still; each taken picture is shown with
// its four corners to adjust, then kept (cropped and straightened) or retaken. The
// pages kept line up in a strip; Save hands them over, Cancel drops them. Frames come
// through the capture session, so a camera source setting stands in for a camera.
class DocumentCameraVC : public DocumentCameraViewController {
    Q_OBJECT
public:
    DocumentCameraVC();
    // With a session of the caller's (tests give one fed from pictures).
    explicit DocumentCameraVC(std::unique_ptr<CaptureSession> session);
    ~DocumentCameraVC() override;

    bool isSupported() const override;

    void viewDidAppear() override;
    void viewWillDisappear() override;

    // How long the page must hold still before it is taken by itself.
    static constexpr int kSteadyMs = 900;
    // The line over the picture telling the person what to do next.
    QString hint() const;

    bool autoCapture() const { return autoCapture_; }
    void setAutoCapture(bool on);
    // The shutter: takes the frame on screen with the page found in it.
    void capture();
    // In review: keep the page (cropped to the corners as they stand), or take it again.
    void keep();
    void retake();
    void save();
    void cancelTapped();

    bool isReviewing() const { return reviewing_; }
    // The corners shown in review, in frame pixels; tests and the handles move them.
    std::array<QPointF, 4> reviewCorners() const;
    void setReviewCorner(int index, QPointF framePoint);
    QList<QImage> pages() const { return pages_; }
    std::optional<PageDetector::Quad> liveQuad() const { return liveQuad_; }

    QPushButton* cancelBtn = nullptr;
    QPushButton* saveBtn = nullptr;
    QPushButton* autoBtn = nullptr;
    QPushButton* shutterBtn = nullptr;
    QPushButton* retakeBtn = nullptr;
    QPushButton* keepBtn = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void frameArrived(const QImage& frame, const std::optional<PageDetector::Quad>& quad);
    void showReview(bool on);
    void refreshStrip();
    void refreshButtons();

    std::unique_ptr<CaptureSession> session_;
    DocumentCameraPreview* preview_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* strip_ = nullptr;
    QHBoxLayout* stripLayout_ = nullptr;
    QImage lastFrame_;
    std::optional<PageDetector::Quad> liveQuad_;
    std::optional<PageDetector::Quad> steadyQuad_;
    // The page last taken: it is not taken again by itself until it leaves or moves.
    std::optional<PageDetector::Quad> taken_;
    // Small grey pictures of what lay on the page: in the newest frame, when it began to
    // hold still, and when it was taken.
    QImage liveContent_, steadyContent_, takenContent_;
    QElapsedTimer steadyFor_;
    bool autoCapture_ = true;
    bool reviewing_ = false;
    QImage reviewFrame_;
    QList<QImage> pages_;
};
