#pragma once

#include "ActedCodes.h"
#include "platform/CodeDetector.h"
#include "platform/Screen.h"

#include <QList>
#include <atomic>
#include <memory>

class CaptureSession;
class CameraPreviewView;
class PictureOpener;
class QLabel;
class QPushButton;
class ScanAgainPanel;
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
    // Every processed camera frame: a barcode already shown is not shown again while it
    // stays in view, only once it has left the picture or after "Scan again".
    void didProcessFrame(const QList<DetectedCode>& codes);
    void scanAgain();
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
    ScanAgainPanel* scanAgainPanel() const { return scanAgainPanel_; }
    QLabel* problemLabel() const { return problemLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildViews();
    void checkCameraAccess();
    void setupCamera();
    void layoutChrome();
    void report(const DetectedCode& code, bool fromCamera);
    void showProblem(const QString& reason);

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
    ScanAgainPanel* scanAgainPanel_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    ActedCodes acted_;
    QString lastValue_;
    bool isFlashOn_ = false;
    bool cameraReady_ = false;
};
