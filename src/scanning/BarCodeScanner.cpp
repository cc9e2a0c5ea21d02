#include "BarCodeScanner.h"

#include "CameraPreviewView.h"
#include "PictureOpener.h"
#include "ScanHistory.h"
#include "ScannerChrome.h"
#include "ScannerServices.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/CameraAccess.h"
#include "platform/CaptureSession.h"
#include "platform/Dispatch.h"
#include "platform/LinkOpener.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/Storyboard.h"

#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

BarCodeScanner::BarCodeScanner() {
    setObjectName(QStringLiteral("BarCodeScanner"));
    picture_ = new PictureOpener(
        this, scannedKinds(), QStringLiteral("No barcode was found in this picture."),
        [this](const QList<DetectedCode>& codes) { didOutputCodes(codes); });
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

BarCodeScanner::~BarCodeScanner() = default;

CodeKinds BarCodeScanner::scannedKinds() {
    // Every kind but the QR family, which is the QR scanner's.
    return CodeDetector::allKinds() & ~CodeKinds(CodeKind::QR) & ~CodeKinds(CodeKind::MicroQR);
}

void BarCodeScanner::viewDidLoad() {
    buildViews();
    checkCameraAccess();
}

void BarCodeScanner::viewWillAppear() {
    setNavigationBarHidden(true);
    if (cameraReady_ && captureSession_ && !captureSession_->isRunning())
        captureSession_->start();
}

void BarCodeScanner::viewWillDisappear() {
    if (captureSession_ && captureSession_->isRunning())
        captureSession_->stop();
}

void BarCodeScanner::buildViews() {
    scannerView_ = new QWidget(this);
    scannerView_->setObjectName(QStringLiteral("scannerView"));
    videoPreviewLayer_ = new CameraPreviewView(scannerView_);
    videoPreviewLayer_->setObjectName(QStringLiteral("videoPreviewLayer"));
    videoPreviewLayer_->hide();
    scannerGuideView_ = new ScannerGuideView(scannerView_);
    scannerGuideView_->setObjectName(QStringLiteral("scannerGuideView"));
    scannerGuideView_->resize(250, 250);
    flashButton_ = ScannerChrome::roundButton(QStringLiteral("bolt.slash.fill"), 44, 22, Qt::white,
                                              QStringLiteral("Flash"), this);
    flashButton_->setObjectName(QStringLiteral("flashButton"));
    // A plain symbol button: no disc behind it.
    flashButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; }"));
    closeButton_ = ScannerChrome::roundButton(QStringLiteral("xmark"), 44, 18, Qt::white,
                                              QStringLiteral("Close scanner"), this);
    // Named as every screen's way back is, so walks through the app find it.
    closeButton_->setObjectName(QStringLiteral("BackBtn"));
    pictureButton_ = picture_->makeButton(this);
    historyButton_ = ScannerChrome::roundButton(QStringLiteral("clock.arrow.circlepath"), 44, 22,
                                                Qt::white, QStringLiteral("Scan history"), this);
    historyButton_->setObjectName(QStringLiteral("historyButton"));
    connect(historyButton_, &QPushButton::clicked, this, &BarCodeScanner::historyButtonTapped);
    connect(flashButton_, &QPushButton::clicked, this, &BarCodeScanner::flashButtonTapped);
    connect(closeButton_, &QPushButton::clicked, this, &BarCodeScanner::closeButtonTapped);
    layoutChrome();
}

void BarCodeScanner::checkCameraAccess() {
    CameraAccess& access = ScannerServices::cameraAccess(services());
    switch (access.status()) {
    case CameraSource::Permission::Authorized:
        setupCamera();
        break;
    case CameraSource::Permission::NotDetermined: {
        QPointer<BarCodeScanner> self(this);
        access.request([self](bool granted) {
            if (!granted)
                return;
            Dispatch::onMain([self] {
                if (self)
                    self->setupCamera();
            });
        });
        break;
    }
    case CameraSource::Permission::Denied:
    case CameraSource::Permission::Restricted: {
        auto* alert = new AlertController(
            QStringLiteral("Camera Access Required"),
            QStringLiteral("Please allow camera access in Settings to use the barcode scanner"));
        QPointer<BarCodeScanner> self(this);
        alert->addAction(QStringLiteral("Settings"), AlertController::ActionStyle::Default, [self] {
            if (self)
                ScannerServices::linkOpener(self->services())
                    .open(LinkOpener::applicationSettingsUrl(), {});
        });
        alert->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
        if (navigator())
            navigator()->presentAlert(alert);
        else
            Dispatch::onMain([self, alert] {
                if (self && self->navigator())
                    self->navigator()->presentAlert(alert);
                else
                    delete alert;
            });
        break;
    }
    }
}

void BarCodeScanner::setupCamera() {
    std::unique_ptr<FrameSource> source = ScannerServices::cameraSource(services());
    if (!source)
        return; // no camera: nothing happens
    if (!source->problem().isEmpty()) {
        Log::line(QStringLiteral("Camera setup error: ") + source->problem());
        return;
    }
    captureSession_ = std::make_unique<CaptureSession>(std::move(source));
    const CodeKinds kinds = scannedKinds();
    QPointer<BarCodeScanner> self(this);
    // No region of interest: a code anywhere in the picture counts.
    captureSession_->setProcessor(
        [kinds](const QImage& frame) -> std::any {
            return CodeDetector::detect(frame, kinds, std::nullopt, CodeDetector::Effort::Frame);
        },
        [self](const std::any& result) {
            const auto* codes = std::any_cast<QList<DetectedCode>>(&result);
            if (self && codes && !codes->isEmpty())
                self->didOutputCodes(*codes);
        });
    connect(captureSession_.get(), &CaptureSession::previewFrame, videoPreviewLayer_,
            &CameraPreviewView::showFrame);
    videoPreviewLayer_->setGeometry(scannerView_->rect());
    videoPreviewLayer_->show();
    videoPreviewLayer_->lower();
    scannerGuideView_->raise();
    cameraReady_ = true;
    // Qt's camera belongs to the GUI thread and starts without blocking it.
    captureSession_->start();
}

void BarCodeScanner::layoutChrome() {
    const QMargins safe = safeAreaInsets();
    if (scannerView_) {
        scannerView_->setGeometry(0, safe.top(), width(), height() - safe.top());
        videoPreviewLayer_->setGeometry(scannerView_->rect());
        scannerGuideView_->move((scannerView_->width() - 250) / 2,
                                (scannerView_->height() - 250) / 2);
    }
    ScannerChrome::placeButtons(this, safe, flashButton_, closeButton_, pictureButton_);
    // Below the torch, on the same edge.
    if (historyButton_ && flashButton_)
        historyButton_->move(width() - 20 - historyButton_->width(),
                             flashButton_->y() + flashButton_->height() + 12);
}

void BarCodeScanner::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    layoutChrome();
}

void BarCodeScanner::flashButtonTapped() {
    if (!captureSession_ || !captureSession_->hasTorch())
        return;
    if (captureSession_->isTorchOn()) {
        if (!captureSession_->setTorch(false)) {
            Log::line(QStringLiteral("Flash error: the torch could not be switched off"));
            return;
        }
        ScannerChrome::setSymbol(flashButton_, QStringLiteral("bolt.slash.fill"), 22, Qt::white);
        isFlashOn_ = false;
    } else {
        if (!captureSession_->setTorch(true)) {
            Log::line(QStringLiteral("Flash error: the torch could not be switched on"));
            return;
        }
        ScannerChrome::setSymbol(flashButton_, QStringLiteral("bolt.fill"), 22, Qt::white);
        isFlashOn_ = true;
    }
}

void BarCodeScanner::closeButtonTapped() {
    if (navigator())
        navigator()->pop(true);
}

void BarCodeScanner::didOutputCodes(const QList<DetectedCode>& codes) {
    if (codes.isEmpty() || codes.first().text.isEmpty())
        return;
    ScanHistory::remember(codes.first(), picture_->delivering());
    if (captureSession_)
        captureSession_->stop();
    auto* alert = new AlertController(QStringLiteral("Barcode Found!"),
                                      QStringLiteral("Value: ") + codes.first().text);
    QPointer<BarCodeScanner> self(this);
    alert->addAction(QStringLiteral("OK"), AlertController::ActionStyle::Default, [self] {
        if (self && self->captureSession_)
            self->captureSession_->start();
    });
    if (navigator())
        navigator()->presentAlert(alert);
    else
        delete alert;
}

void BarCodeScanner::openPicture(const QString& path) {
    picture_->open(path);
}

void BarCodeScanner::historyButtonTapped() {
    if (storyboard() && navigator())
        if (Screen* history = storyboard()->instantiate(QStringLiteral("HistoryVC")))
            navigator()->push(history, true);
}
