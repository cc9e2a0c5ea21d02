/*
 * Runs the barcode scanner screen: it looks for codes outside the QR family in camera frames and
 * chosen pictures and shows the value found in an alert. viewDidLoad builds the widgets and checks
 * access; setupCamera then creates the capture session, whose results pass through didProcessFrame
 * and didOutputCodes to report. Pictures reach report directly. report stops the session and the
 * alert's OK starts it again, while acted_ keeps a code still in view from raising the alert anew.
 * The chosen kinds live in the preferences and, for the frame processor, in the shared kinds_.
 */
#include "BarCodeScanner.h"

#include "CameraPreviewView.h"
#include "PictureOpener.h"
#include "ScanHistory.h"
#include "ScannerChrome.h"
#include "ScannerServices.h"
#include "components/Services.h"
#include "platform/TextLabel.h"
#include "platform/Alert.h"
#include "platform/CameraAccess.h"
#include "platform/CaptureSession.h"
#include "platform/Dispatch.h"
#include "platform/LinkOpener.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/Preferences.h"
#include "platform/Storyboard.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

BarCodeScanner::BarCodeScanner() {
    setObjectName(QStringLiteral("BarCodeScanner"));
    // The opener starts with the stored kinds; the switches in kindsButtonTapped pass later
    // changes on to it.
    picture_ = new PictureOpener(this, chosenKinds(),
                                 QStringLiteral("No barcode was found in this picture."),
                                 [this](const QList<DetectedCode>& codes) {
                                     // A chosen picture is read whether or not the camera holds its
                                     // code.
                                     if (!codes.isEmpty())
                                         report(codes.first(), false);
                                 });
    // Shared ownership lets the frame processor keep its own reference to the value, and the
    // atomic lets it read while a switch stores a new one.
    kinds_ = std::make_shared<std::atomic<int>>(int(chosenKinds().toInt()));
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

// Covers coming back to the screen. The first start is made by setupCamera, and until that has
// succeeded cameraReady_ is false and nothing happens here.
void BarCodeScanner::viewWillAppear() {
    setNavigationBarHidden(true);
    if (cameraReady_ && captureSession_ && !captureSession_->isRunning())
        captureSession_->start();
}

// cameraReady_ stays true, which is what lets viewWillAppear start the same session again.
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
    // layoutChrome centres the guide with the same 250, so the two must change together.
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
    scanAgainPanel_ = new ScanAgainPanel(this);
    connect(scanAgainPanel_, &ScanAgainPanel::scanAgain, this, &BarCodeScanner::scanAgain);
    problemLabel_ = ScannerChrome::problemLabel(this);
    historyButton_ = ScannerChrome::roundButton(QStringLiteral("clock.arrow.circlepath"), 44, 22,
                                                Qt::white, QStringLiteral("Scan history"), this);
    historyButton_->setObjectName(QStringLiteral("historyButton"));
    connect(historyButton_, &QPushButton::clicked, this, &BarCodeScanner::historyButtonTapped);
    kindsButton_ = ScannerChrome::roundButton(QStringLiteral("slider.horizontal.3"), 44, 22,
                                              Qt::white, QStringLiteral("Barcode kinds"), this);
    kindsButton_->setObjectName(QStringLiteral("kindsButton"));
    connect(kindsButton_, &QPushButton::clicked, this, &BarCodeScanner::kindsButtonTapped);
    connect(flashButton_, &QPushButton::clicked, this, &BarCodeScanner::flashButtonTapped);
    connect(closeButton_, &QPushButton::clicked, this, &BarCodeScanner::closeButtonTapped);
    // Last, because it places the widgets made above.
    layoutChrome();
}

// Leads to setupCamera at once when access is granted already, or after the person's answer when
// it has not been asked for. A refusal given to that question leaves the screen without a camera
// and shows no alert; the alert belongs to a status that is already denied or restricted.
void BarCodeScanner::checkCameraAccess() {
    CameraAccess& access = ScannerServices::cameraAccess(services());
    switch (access.status()) {
    case CameraSource::Permission::Authorized:
        setupCamera();
        break;
    case CameraSource::Permission::NotDetermined: {
        // The answer may arrive after the screen is gone, so the callback holds a guarded pointer
        // and tests it only once it is on the main thread, where widgets may be touched.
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
        // The screen may not have a navigator yet while it loads, so the alert is tried once more
        // through Dispatch::onMain. If there is still none, or the screen is gone, the alert is
        // deleted because nothing has taken it.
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

// Expects the widgets of buildViews to exist. On either early return captureSession_ stays null
// and cameraReady_ false, and the other methods test for that before they use the session.
void BarCodeScanner::setupCamera() {
    std::unique_ptr<FrameSource> source = ScannerServices::cameraSource(services());
    if (!source)
        return; // no camera: nothing happens
    if (!source->problem().isEmpty()) {
        Log::line(QStringLiteral("Camera setup error: ") + source->problem());
        showProblem(QStringLiteral("The camera cannot be used: ") + source->problem());
        return;
    }
    captureSession_ = std::make_unique<CaptureSession>(std::move(source));
    // The processor captures this pointer and not the screen, so reading a frame does not depend
    // on the screen still existing. Only the result handler goes back to the screen, and it checks
    // first.
    const std::shared_ptr<std::atomic<int>> kinds = kinds_;
    QPointer<BarCodeScanner> self(this);
    // No region of interest: a code anywhere in the picture counts.
    captureSession_->setProcessor(
        [kinds](const QImage& frame) -> std::any {
            // The kinds are loaded afresh for each frame, so a switch turned in the sheet takes
            // effect without a new session.
            return CodeDetector::detect(frame, CodeKinds::fromInt(kinds->load()), std::nullopt,
                                        CodeDetector::Effort::Frame);
        },
        [self](const std::any& result) {
            // The pointer form of any_cast answers null for another type instead of throwing, so
            // such a result is dropped.
            const auto* codes = std::any_cast<QList<DetectedCode>>(&result);
            if (self && codes)
                self->didProcessFrame(*codes);
        });
    connect(captureSession_.get(), &CaptureSession::previewFrame, videoPreviewLayer_,
            &CameraPreviewView::showFrame);
    connect(captureSession_.get(), &CaptureSession::sourceFailed, this,
            &BarCodeScanner::showProblem);
    videoPreviewLayer_->setGeometry(scannerView_->rect());
    videoPreviewLayer_->show();
    // Preview and guide are siblings in scannerView_: the picture goes to the bottom and the guide
    // to the top, or the picture could cover it.
    videoPreviewLayer_->lower();
    scannerGuideView_->raise();
    // Set only once the session is fully connected, since viewWillAppear starts the session on the
    // strength of it.
    cameraReady_ = true;
    // Qt's camera belongs to the GUI thread and starts without blocking it.
    captureSession_->start();
}

// Works from the current sizes alone, so it can be repeated freely: after building, at every
// resize and when the scan-again panel appears.
void BarCodeScanner::layoutChrome() {
    const QMargins safe = safeAreaInsets();
    // A resize may come before buildViews has made the views.
    if (scannerView_) {
        // The view begins below the top inset and runs to the bottom edge. With a height of 800
        // and an inset of 47 it is 753 high, and the guide sits (753 - 250) / 2 = 251 below its
        // top.
        scannerView_->setGeometry(0, safe.top(), width(), height() - safe.top());
        videoPreviewLayer_->setGeometry(scannerView_->rect());
        scannerGuideView_->move((scannerView_->width() - 250) / 2,
                                (scannerView_->height() - 250) / 2);
    }
    ScannerChrome::placeChrome(this, safe, flashButton_, closeButton_, pictureButton_,
                               scanAgainPanel_, problemLabel_, historyButton_);
    // Follows placeChrome because it builds on the history button's new position: a button 44 high
    // at y 100 puts this one at 156, leaving a gap of 12.
    if (kindsButton_ && historyButton_)
        kindsButton_->move(historyButton_->x(),
                           historyButton_->y() + historyButton_->height() + 12);
    // No layout manages the sheet, so it is stretched by hand to keep covering the screen.
    if (kindsSheet_)
        kindsSheet_->setGeometry(rect());
}

void BarCodeScanner::showProblem(const QString& reason) {
    ScannerChrome::showProblem(problemLabel_, reason);
}

void BarCodeScanner::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    layoutChrome();
}

// The session is asked for the torch's real state rather than isFlashOn_. Symbol and flag change
// only after setTorch has succeeded, so a failed switch leaves the button showing what the torch
// still does. Without a session or a torch the tap does nothing.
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

void BarCodeScanner::didProcessFrame(const QList<DetectedCode>& codes) {
    // Frames without codes must get here too, since they are what lets a held code go. The panel
    // shows lastValue_, so it stays while that one is held: if A and then B were reported and A
    // leaves the picture, the panel for B remains.
    if (acted_.frameSeen(codes) && !acted_.isHeld(lastValue_))
        scanAgainPanel_->hide();
    if (!codes.isEmpty())
        didOutputCodes(codes);
}

void BarCodeScanner::scanAgain() {
    // Everything held is dropped, so a code still in view is reported again at the next frame that
    // reads it.
    acted_.clear();
    scanAgainPanel_->hide();
}

// The first code stands for the whole frame: when it is held, the frame is passed over.
void BarCodeScanner::didOutputCodes(const QList<DetectedCode>& codes) {
    if (codes.isEmpty() || acted_.isHeld(codes.first().text))
        return;
    report(codes.first(), true);
}

// Both the camera and the picture path end here. An empty text is turned away before anything is
// recorded, stopped or shown.
void BarCodeScanner::report(const DetectedCode& code, bool fromCamera) {
    const QString& text = code.text;
    if (text.isEmpty())
        return;
    ScanHistory::remember(code, picture_->delivering());
    // The camera rests while the alert is up, so that further frames do not raise more alerts over
    // it.
    if (captureSession_)
        captureSession_->stop();
    // A camera code is probably still in view when OK restarts the session, so it is held. A code
    // from a picture is released instead, which leaves the camera free to read the same one next.
    if (fromCamera)
        acted_.hold(text);
    else
        acted_.release(text);
    lastValue_ = text;
    scanAgainPanel_->hide();
    auto* alert =
        new AlertController(QStringLiteral("Barcode Found!"), QStringLiteral("Value: ") + text);
    QPointer<BarCodeScanner> self(this);
    alert->addAction(QStringLiteral("OK"), AlertController::ActionStyle::Default, [self] {
        if (!self)
            return;
        // Tells the two origins apart: a camera code was held above and gets the panel that offers
        // another scan, while a picture's code was released and gets none.
        if (self->acted_.isHeld(self->lastValue_)) {
            self->scanAgainPanel_->present(QStringLiteral("Barcode found"), self->lastValue_);
            // The panel has just been given its text, so the chrome is placed again around it.
            self->layoutChrome();
        }
        // Null when a picture was read without a camera having been set up.
        if (self->captureSession_)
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

namespace {
const QString kKindsOffKey = QStringLiteral("barcodeKindsOff");
}

// Starts from every scanned kind and clears the flag of each stored name. With nothing stored all
// kinds stay on, and a name that kindNamed does not know is skipped.
CodeKinds BarCodeScanner::chosenKinds() {
    CodeKinds kinds = scannedKinds();
    const QStringList off = Preferences::standard()
                                .textValue(kKindsOffKey)
                                .value_or(QString())
                                .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& name : off)
        if (const std::optional<CodeKind> kind = CodeDetector::kindNamed(name))
            kinds &= ~CodeKinds(*kind);
    return kinds;
}

// The names are joined by commas and chosenKinds splits at them, so a kind's name must not contain
// one. With every kind on, the stored text is empty and reads back as all on.
void BarCodeScanner::setChosenKinds(CodeKinds kinds) {
    // The kinds turned off are kept, so a kind added later starts on.
    QStringList off;
    // Kinds outside scannedKinds are passed over, so the QR family is not written down as turned
    // off.
    for (CodeKind kind : CodeDetector::kindList())
        if ((scannedKinds() & kind) && !(kinds & kind))
            off << CodeDetector::kindName(kind);
    Preferences::standard().setText(kKindsOffKey, off.join(QLatin1Char(',')));
}

void BarCodeScanner::kindsButtonTapped() {
    // The sheet is built at the first tap and afterwards only hidden and shown, so its switches
    // keep their state.
    if (kindsSheet_) {
        kindsSheet_->show();
        kindsSheet_->raise();
        return;
    }
    // A sheet over the scanner: the picture dimmed behind a card of switches.
    kindsSheet_ = new QWidget(this);
    kindsSheet_->setObjectName(QStringLiteral("kindsSheet"));
    // Lets a plain widget paint its style sheet background. The rule names the sheet by its object
    // name, so the dimming does not spread to the card and the switches.
    kindsSheet_->setAttribute(Qt::WA_StyledBackground);
    kindsSheet_->setStyleSheet(QStringLiteral("#kindsSheet { background: rgba(0,0,0,120); }"));
    kindsSheet_->setGeometry(rect());
    auto* outer = new QVBoxLayout(kindsSheet_);
    outer->setContentsMargins(20, 60, 20, 40);
    // The stretch takes the spare height above the card and pushes it to the lower end of the
    // sheet.
    outer->addStretch(1);
    auto* card = new QWidget(kindsSheet_);
    card->setObjectName(QStringLiteral("kindsCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#kindsCard { background: white; border-radius: 20px; }"
                       "QCheckBox { font-size: 15px; color: #14151F; padding: 3px 0; }"
                       "QCheckBox:focus { color: #5B5FEF; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(2);
    auto* title = newLabel(QStringLiteral("Kinds"), card);
    title->setFont(Theme::font(20, QFont::Bold));
    column->addWidget(title);
    auto* hint = newLabel(QStringLiteral("Fewer kinds read each camera picture sooner."), card);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #6B6E80; font-size: 13px;"));
    column->addWidget(hint);
    const CodeKinds chosen = chosenKinds();
    for (CodeKind kind : CodeDetector::kindList()) {
        if (!(scannedKinds() & kind))
            continue;
        const QString name = CodeDetector::kindName(kind);
        auto* box = new QCheckBox(name, card);
        box->setObjectName(QStringLiteral("kind ") + name);
        box->setAccessibleName(name);
        // Set before the signal is connected, so filling in the switches does not write the
        // preferences.
        box->setChecked(chosen & kind);
        QPointer<BarCodeScanner> self(this);
        connect(box, &QCheckBox::toggled, this, [self, kind](bool on) {
            // Read again at each toggle instead of using the set from when the sheet was built,
            // which would undo the switches turned since then.
            CodeKinds kinds = chosenKinds();
            kinds.setFlag(kind, on);
            setChosenKinds(kinds);
            // The choice is already saved at this point; the running frame processor and the
            // picture opener are told only while the screen exists.
            if (!self)
                return;
            self->kinds_->store(int(kinds.toInt()));
            self->picture_->setKinds(kinds);
        });
        column->addWidget(box);
    }
    auto* done = new QPushButton(QStringLiteral("Done"), card);
    done->setObjectName(QStringLiteral("kindsDone"));
    done->setAccessibleName(QStringLiteral("Done"));
    done->setFixedHeight(44);
    done->setStyleSheet(Theme::primaryButtonStyle());
    connect(done, &QPushButton::clicked, kindsSheet_, &QWidget::hide);
    column->addSpacing(8);
    column->addWidget(done);
    outer->addWidget(card);
    // A child created after its parent is on screen stays hidden until it is shown.
    kindsSheet_->show();
    kindsSheet_->raise();
    // With the focus on Done, the keyboard can close the sheet straight away.
    done->setFocus();
}
