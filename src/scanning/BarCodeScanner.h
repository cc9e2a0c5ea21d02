#pragma once

#include "platform/CodeDetector.h"
#include "platform/Screen.h"

#include <QList>
#include <atomic>
#include <memory>

class CaptureSession;
class CameraPreviewView;
class PictureOpener;
class QPushButton;
class ScannerGuideView;

// The barcode scanner: product and parcel barcodes (no QR) anywhere in the picture;
// the first one read stops the camera and shows its value until "OK".
class BarCodeScanner : public Screen {
    Q_OBJECT
public:
    BarCodeScanner();
    ~BarCodeScanner() override;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

    void flashButtonTapped();
    void closeButtonTapped();
    void didOutputCodes(const QList<DetectedCode>& codes);
    void openPicture(const QString& path);
    void historyButtonTapped();

    static CodeKinds scannedKinds();
    // The kinds the person left on in the "Kinds" sheet (all at first), remembered in the
    // preferences.
    static CodeKinds chosenKinds();
    static void setChosenKinds(CodeKinds kinds);
    // Shows the "Kinds" sheet: a switch a kind; fewer kinds make each camera frame quicker.
    void kindsButtonTapped();
    QWidget* kindsSheet() const { return kindsSheet_; }

    CaptureSession* captureSession() const { return captureSession_.get(); }
    bool isFlashOn() const { return isFlashOn_; }
    QPushButton* flashButton() const { return flashButton_; }
    QPushButton* closeButton() const { return closeButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildViews();
    void checkCameraAccess();
    void setupCamera();
    void layoutChrome();

    CameraPreviewView* videoPreviewLayer_ = nullptr;
    std::unique_ptr<CaptureSession> captureSession_;
    QWidget* scannerView_ = nullptr;
    ScannerGuideView* scannerGuideView_ = nullptr;
    QPushButton* flashButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* pictureButton_ = nullptr;
    QPushButton* historyButton_ = nullptr;
    QPushButton* kindsButton_ = nullptr;
    QWidget* kindsSheet_ = nullptr;
    // Read by the camera's worker thread for every frame.
    std::shared_ptr<std::atomic<int>> kinds_;
    PictureOpener* picture_ = nullptr;
    bool isFlashOn_ = false;
    bool cameraReady_ = false;
};
