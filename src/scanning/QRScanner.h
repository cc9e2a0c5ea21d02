#pragma once

#include "ActedCodes.h"
#include "platform/CodeDetector.h"
#include "platform/ContactForm.h"
#include "platform/Screen.h"

#include <QUrl>
#include <functional>
#include <memory>

class CaptureSession;
class CameraPreviewView;
class PictureOpener;
class QLabel;
class QPushButton;
class ScanAgainPanel;
class ScannerFrameView;

// The camera QR scanner: the live picture with a square frame in the middle; the
// first code read inside the frame is acted on by the interpreter (Wi-Fi, contact
// card, message, link, phone number or plain text) while scanning pauses.
class QRScanner : public Screen {
    Q_OBJECT
public:
    QRScanner();
    ~QRScanner() override;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

    void flashButtonTapped();
    void closeButtonTapped();
    // The metadata delegate: the codes of one delivery, in the order they were read.
    void didOutputCodes(const QList<DetectedCode>& codes);
    // Every processed camera frame, with or without codes: a code acted on is ignored
    // while it stays in view, and taken again once it has left the picture.
    void didProcessFrame(const QList<DetectedCode>& codes);
    // "Scan again": codes already acted on may be taken again at once.
    void scanAgain();
    // Reads a picture file and sends what it finds down the same path as the camera.
    void openPicture(const QString& path);
    // A picture handed to the app from outside (its command line, a drop on the window).
    Q_INVOKABLE void openFile(const QString& path) { openPicture(path); }
public slots:
    // A text from the history, acted on as a code just read (scanning pauses as for one).
    void actOn(const QString& text);

public:
    // Opens the history of scanned codes; a row's text comes back to this scanner.
    void historyButtonTapped();

    // The interpreter.
    void handleScannedContent(const QString& text);
    void handleWiFiCode(const QString& text);
    void handleVCard(const QString& text);
    void handleSMSCode(const QString& text);
    void saveContactPhone(const QString& text);
    void presentNewContact(const Contact& contact);
    void showAlert(const QString& title, const QString& message, std::function<void()> onOK);

    // The codes the camera reports: every two-dimensional kind and the four common
    // barcode kinds.
    static CodeKinds scannedKinds();

    CaptureSession* captureSession() const { return captureSession_.get(); }
    bool isScanning() const { return isScanning_; }
    QRectF regionOfInterest() const { return regionOfInterest_; }
    QPushButton* flashButton() const { return flashButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    ScanAgainPanel* scanAgainPanel() const { return scanAgainPanel_; }
    // Why the camera picture cannot be shown, when it cannot (hidden otherwise).
    QLabel* problemLabel() const { return problemLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildScannerFrame();
    void buildFlashButton();
    void buildCloseButton();
    void buildCaptureSession();
    void showNotSupported();
    void playFeedback();
    void resume();
    void takeCode(const DetectedCode& code, bool fromCamera);
    // What the panel shows once the action is over.
    void setActed(const QString& heading, const QString& detail);
    void openLink(const QUrl& url);
    void copyPlainText(const QString& text);
    void layoutChrome();

    std::unique_ptr<CaptureSession> captureSession_;
    CameraPreviewView* previewLayer_ = nullptr;
    ScannerFrameView* scannerFrame_ = nullptr;
    QPushButton* flashButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* pictureButton_ = nullptr;
    QPushButton* historyButton_ = nullptr;
    PictureOpener* picture_ = nullptr;
    ScanAgainPanel* scanAgainPanel_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    ActedCodes acted_;
    QString actedText_, actedHeading_, actedDetail_;
    double scannerFrameWidth_ = 250;
    double scannerFrameHeight_ = 250;
    bool isScanning_ = true;
    bool isTorchOn_ = false;
    // In view coordinates, fixed when the session is set up.
    QRectF regionOfInterest_;
    QSizeF previewSize_;
};
