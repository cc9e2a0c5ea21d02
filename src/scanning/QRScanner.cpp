/*
 * Scans codes inside a centred frame and acts on the first one: Wi-Fi settings, a message, a link,
 * a contact form or the clipboard. Camera results pass through didProcessFrame and didOutputCodes
 * to takeCode; pictures enter at takeCode, and texts from the history at actOn. isScanning_ is the
 * gate: it closes before a text is acted on and opens again in resume, which the handlers'
 * callbacks call once their alert, link or form is done. acted_ keeps a code from being acted on
 * again while it stays in view.
 */
#include "QRScanner.h"

#include "CameraPreviewView.h"
#include "PictureOpener.h"
#include "ScanHistory.h"
#include "ScannedContent.h"
#include "ScannerChrome.h"
#include "ScannerServices.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/CaptureSession.h"
#include "platform/Dispatch.h"
#include "platform/LinkOpener.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/Pasteboard.h"
#include "platform/Storyboard.h"
#include "platform/SystemSounds.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace {
const QColor kTorchOnTint(0xFF, 0xCC, 0x00); // the system yellow
}

QRScanner::QRScanner() {
    setObjectName(QStringLiteral("QRScanner"));
    picture_ = new PictureOpener(this, scannedKinds(),
                                 QStringLiteral("No code was found in this picture."),
                                 [this](const QList<DetectedCode>& codes) {
                                     // A picture the person chose is a request to read it, held
                                     // code or not.
                                     if (!codes.isEmpty() && isScanning_)
                                         takeCode(codes.first(), false);
                                 });
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    previewLayer_ = new CameraPreviewView(this);
    previewLayer_->setObjectName(QStringLiteral("previewLayer"));
    previewLayer_->hide();
}

QRScanner::~QRScanner() = default;

CodeKinds QRScanner::scannedKinds() {
    // Every two-dimensional kind: boarding passes, medicine packs and parcel labels carry
    // texts the interpreter acts on as on a QR code's.
    return CodeKinds(CodeKind::QR) | CodeKind::Code128 | CodeKind::Code39 | CodeKind::EAN13 |
           CodeKind::EAN8 | CodeDetector::matrixKinds();
}

void QRScanner::viewDidLoad() {
    buildScannerFrame();
    buildFlashButton();
    buildCloseButton();
    pictureButton_ = picture_->makeButton(this);
    scanAgainPanel_ = new ScanAgainPanel(this);
    connect(scanAgainPanel_, &ScanAgainPanel::scanAgain, this, &QRScanner::scanAgain);
    problemLabel_ = ScannerChrome::problemLabel(this);
    historyButton_ = ScannerChrome::roundButton(QStringLiteral("clock.arrow.circlepath"), 44, 22,
                                                Qt::white, QStringLiteral("Scan history"), this);
    historyButton_->setObjectName(QStringLiteral("historyButton"));
    connect(historyButton_, &QPushButton::clicked, this, &QRScanner::historyButtonTapped);
    // Comes after the views because it raises the frame and the buttons and may write to the
    // problem label. layoutChrome follows and places everything once it exists.
    buildCaptureSession();
    layoutChrome();
}

void QRScanner::viewWillAppear() {
    setNavigationBarHidden(true);
    // The session is null when there is no usable camera, and may already be running, since
    // buildCaptureSession starts it.
    if (captureSession_ && !captureSession_->isRunning())
        captureSession_->start();
}

// The camera does not run while another screen, such as the history, is in front; viewWillAppear
// starts it again.
void QRScanner::viewWillDisappear() {
    if (captureSession_ && captureSession_->isRunning())
        captureSession_->stop();
}

void QRScanner::buildScannerFrame() {
    scannerFrame_ = new ScannerFrameView(this);
    scannerFrame_->setObjectName(QStringLiteral("scannerFrame"));
    scannerFrame_->resize(int(scannerFrameWidth_), int(scannerFrameHeight_));
    scannerFrame_->show();
    scannerFrame_->raise();
}

void QRScanner::buildFlashButton() {
    flashButton_ = ScannerChrome::roundButton(QStringLiteral("flashlight.off.fill"), 60, 25,
                                              Qt::white, QStringLiteral("Torch"), this);
    flashButton_->setObjectName(QStringLiteral("flashButton"));
    connect(flashButton_, &QPushButton::clicked, this, &QRScanner::flashButtonTapped);
}

void QRScanner::buildCloseButton() {
    closeButton_ = ScannerChrome::roundButton(QStringLiteral("xmark"), 44, 18, Qt::white,
                                              QStringLiteral("Close scanner"), this);
    // Named as every screen's way back is, so walks through the app find it.
    closeButton_->setObjectName(QStringLiteral("BackBtn"));
    connect(closeButton_, &QPushButton::clicked, this, &QRScanner::closeButtonTapped);
}

void QRScanner::buildCaptureSession() {
    captureSession_ = std::make_unique<CaptureSession>(ScannerServices::cameraSource(services()));
    if (!captureSession_->isSupported()) {
        // The reason is read before showNotSupported, which destroys the session it is asked
        // through.
        if (captureSession_->source() && !captureSession_->source()->problem().isEmpty())
            ScannerChrome::showProblem(problemLabel_,
                                       QStringLiteral("The camera cannot be used: ") +
                                           captureSession_->source()->problem());
        showNotSupported();
        return;
    }
    previewLayer_->setGeometry(rect());
    previewLayer_->show();
    // The preview fills the whole screen, so it goes to the bottom of the stack, with the frame
    // and the buttons above it.
    previewLayer_->lower();
    scannerFrame_->raise();
    flashButton_->raise();
    closeButton_->raise();
    connect(captureSession_.get(), &CaptureSession::previewFrame, previewLayer_,
            &CameraPreviewView::showFrame);
    connect(captureSession_.get(), &CaptureSession::sourceFailed, this,
            [this](const QString& reason) { ScannerChrome::showProblem(problemLabel_, reason); });

    // The frame's square, centred in the view, is where codes count. The view is not
    // laid out yet while it loads; it will fill the navigator's host.
    const QSizeF view = navigator() ? QSizeF(navigator()->host()->size()) : QSizeF(size());
    // A frame of 250 × 250 in a view of 400 × 800 would start at (75, 275).
    regionOfInterest_ = QRectF((view.width() - scannerFrameWidth_) * 0.5,
                               (view.height() - scannerFrameHeight_) * 0.5, scannerFrameWidth_,
                               scannerFrameHeight_);
    previewSize_ = view;
    // Plain copies for the processor below, so that it does not read the screen's members from the
    // camera's thread.
    const QRectF roi = regionOfInterest_;
    const CodeKinds kinds = scannedKinds();
    QPointer<QRScanner> self(this);
    // The first function does the slow work on a frame away from the main thread, so it captures
    // values and no widget. The second receives its result and reaches the screen through a
    // guarded pointer, since a result may arrive after the screen is gone.
    captureSession_->setProcessor(
        [roi, view, kinds](const QImage& frame) -> std::any {
            // Turns the square on the screen into the frame's own coordinates, so that only what
            // is seen inside it is searched.
            const QRectF region = CameraPreviewView::frameRegion(roi, view, frame.size());
            return CodeDetector::detect(frame, kinds, region, CodeDetector::Effort::Frame);
        },
        [self](const std::any& result) {
            // The pointer form of any_cast gives null for another type and does not throw. The
            // type named here must stay the one the first function returns, or results would be
            // dropped without a word.
            const auto* codes = std::any_cast<QList<DetectedCode>>(&result);
            if (self && codes)
                self->didProcessFrame(*codes);
        });
    captureSession_->start();
}

void QRScanner::showNotSupported() {
    // A null session is how the rest of the screen knows that there is no camera: starting,
    // stopping and the torch check for it.
    captureSession_.reset();
    // Opened to read a picture file, the screen has no use for a camera, so a missing
    // one is not worth an alert in front of the picture's result.
    if (property("openFile").isValid())
        return;
    QPointer<QRScanner> self(this);
    // Shown once the screen is on the stack, so the alert has a window to sit in.
    auto present = [self] {
        if (!self || !self->navigator())
            return;
        auto* alert =
            new AlertController(QStringLiteral("Scanning is not supported."),
                                QStringLiteral("Your device does not support scanning QR codes. "
                                               "Please use a device with a camera."));
        alert->addAction(QStringLiteral("OK"));
        self->navigator()->presentAlert(alert);
    };
    // While the screen loads it may not have a navigator yet, so the alert waits for a later turn
    // of the main thread. If there is still none by then, no alert is shown.
    if (navigator())
        present();
    else
        Dispatch::onMain(present);
}

void QRScanner::layoutChrome() {
    const QMargins safe = safeAreaInsets();
    // A resize can arrive before viewDidLoad has built the views, hence the checks.
    if (previewLayer_)
        previewLayer_->setGeometry(rect());
    if (scannerFrame_)
        scannerFrame_->move(int((width() - scannerFrameWidth_) * 0.5),
                            int((height() - scannerFrameHeight_) * 0.5));
    ScannerChrome::placeChrome(this, safe, flashButton_, closeButton_, pictureButton_,
                               scanAgainPanel_, problemLabel_, historyButton_);
}

void QRScanner::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    layoutChrome();
}

// Asks the session for the torch's state and does not keep its own. The symbol changes only after
// setTorch has succeeded, so a failure leaves the button showing the state the torch is still in.
void QRScanner::flashButtonTapped() {
    if (!captureSession_ || !captureSession_->hasTorch())
        return;
    if (captureSession_->isTorchOn()) {
        if (!captureSession_->setTorch(false)) {
            Log::line(QStringLiteral("Torch could not be used"));
            return;
        }
        ScannerChrome::setSymbol(flashButton_, QStringLiteral("flashlight.off.fill"), 25,
                                 Qt::white);
    } else {
        if (!captureSession_->setTorch(true)) {
            Log::line(QStringLiteral("Torch could not be used"));
            return;
        }
        ScannerChrome::setSymbol(flashButton_, QStringLiteral("flashlight.on.fill"), 25,
                                 kTorchOnTint);
    }
}

void QRScanner::closeButtonTapped() {
    if (navigator())
        navigator()->pop(true);
}

// Empty results must come through here as well: they are how acted_ notices that a held code has
// left the picture. Once the last text is no longer held, there is nothing to scan again and the
// panel goes.
void QRScanner::didProcessFrame(const QList<DetectedCode>& codes) {
    if (acted_.frameSeen(codes) && !acted_.isHeld(actedText_))
        scanAgainPanel_->hide();
    if (!codes.isEmpty())
        didOutputCodes(codes);
}

void QRScanner::didOutputCodes(const QList<DetectedCode>& codes) {
    // Frames can go on arriving while an alert or a form is open; the closed gate drops them.
    if (!isScanning_ || codes.isEmpty())
        return;
    // Only the first code of a delivery counts; one already acted on, still in view, is
    // not acted on again.
    if (acted_.isHeld(codes.first().text))
        return;
    takeCode(codes.first(), true);
}

// The one way in for a newly read code, from the camera or a picture: closes the gate, notes the
// code, adds it to the history and acts on it. An empty text returns before the gate closes, so
// scanning goes on.
void QRScanner::takeCode(const DetectedCode& code, bool fromCamera) {
    const QString& text = code.text;
    if (text.isEmpty())
        return;
    // Must come before the handlers: a callback may call resume before handleScannedContent
    // returns, and closing the gate after that would leave scanning stopped.
    isScanning_ = false;
    // A camera code is held because it is likely still in view when scanning resumes. A picture's
    // code is not in front of the camera, so it is released and the camera may read the same text
    // afterwards.
    if (fromCamera)
        acted_.hold(text);
    else
        acted_.release(text);
    actedText_ = text;
    // A first heading for the panel; the handlers replace it with what they did with the text.
    setActed(QStringLiteral("Scanned"), text);
    scanAgainPanel_->hide();
    // delivering() is the file's name while a picture's codes are handed over and empty for the
    // camera. It has to be asked during this call, because PictureOpener clears it afterwards.
    ScanHistory::remember(code, picture_->delivering());
    playFeedback();
    handleScannedContent(text);
}

void QRScanner::setActed(const QString& heading, const QString& detail) {
    actedHeading_ = heading;
    actedDetail_ = detail;
}

// Opens the gate again after a text has been dealt with. If that text is still held, the camera
// will not act on it by itself, so the panel says what was done and offers "Scan again". A text
// from a picture was released in takeCode and brings up no panel.
void QRScanner::resume() {
    isScanning_ = true;
    if (acted_.isHeld(actedText_)) {
        scanAgainPanel_->present(actedHeading_, actedDetail_);
        layoutChrome();
    }
}

// Forgets the held codes, so the next frame can act on the same code without it leaving the
// picture first.
void QRScanner::scanAgain() {
    acted_.clear();
    scanAgainPanel_->hide();
}

void QRScanner::playFeedback() {
    SoundPlayer& sounds = ScannerServices::sounds(services());
    sounds.play(SoundPlayer::vibrate);
    sounds.play(SoundPlayer::scanTone);
}

// Chooses the handler by the kind of text. The gate is closed by now, so a handler has to see to
// it that resume is called when its work is over. classify gets canOpen as a function, so it can
// ask about a link without knowing the opener.
void QRScanner::handleScannedContent(const QString& text) {
    LinkOpener& opener = ScannerServices::linkOpener(services());
    using Kind = ScannedContent::Kind;
    switch (ScannedContent::classify(text, [&](const QUrl& url) { return opener.canOpen(url); })) {
    case Kind::WiFi:
        handleWiFiCode(text);
        break;
    case Kind::ContactCard:
        handleVCard(text);
        break;
    case Kind::Message:
        handleSMSCode(text);
        break;
    case Kind::Link:
        openLink(*ScannedContent::parsedUrl(text));
        break;
    case Kind::PhoneNumber:
        saveContactPhone(text);
        break;
    case Kind::PlainText:
        copyPlainText(text);
        break;
    }
}

void QRScanner::handleWiFiCode(const QString& text) {
    playFeedback();
    const ScannedContent::WiFi wifi = ScannedContent::parseWiFi(text);
    const std::optional<QUrl> link = ScannedContent::wifiSettingsLink(wifi.name);
    if (!link)
        return; // scanning stays paused
    // Copied before the alert, whose text says that this has been done, so the password is on the
    // clipboard after Cancel as well.
    ScannerServices::pasteboard(services()).setString(wifi.password);
    setActed(QStringLiteral("Wi-Fi network"), wifi.name);
    auto* alert = new AlertController(
        QStringLiteral("WiFi Network Found"),
        QStringLiteral("SSID: ") + wifi.name + QStringLiteral("\nPassword: ") + wifi.password +
            QStringLiteral(
                "\n\nPassword has been copied to clipboard.\nTap Join to open WiFi settings."));
    QPointer<QRScanner> self(this);
    // A copy of its own for the button's action, which runs after the local optional is gone.
    const QUrl settingsLink = *link;
    alert->addAction(
        QStringLiteral("Join"), AlertController::ActionStyle::Default, [self, settingsLink] {
            if (!self)
                return;
            LinkOpener& opener = ScannerServices::linkOpener(self->services());
            // When the Wi-Fi settings link cannot be opened, the application's own settings are
            // opened in its place.
            const QUrl target =
                opener.canOpen(settingsLink) ? settingsLink : LinkOpener::applicationSettingsUrl();
            // The result is not looked at: scanning resumes whether or not the settings opened.
            opener.open(target, [self](bool) {
                if (self)
                    self->resume();
            });
        });
    // Cancel has to resume too, or the gate would stay closed after the alert.
    alert->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel, [self] {
        if (self)
            self->resume();
    });
    if (navigator())
        navigator()->presentAlert(alert);
    else
        delete alert;
}

void QRScanner::handleVCard(const QString& text) {
    setActed(QStringLiteral("Contact card"), text);
    presentNewContact(ScannedContent::parseVCard(text));
}

void QRScanner::handleSMSCode(const QString& text) {
    playFeedback();
    const std::optional<QUrl> link =
        ScannedContent::messageLink(ScannedContent::parseMessage(text));
    if (!link)
        return; // scanning stays paused
    // Written as if the opening succeeds. The two failures below replace the heading, and they do
    // so before resume shows it in the panel; the text stays as the detail.
    setActed(QStringLiteral("Opened the messaging app"), text);
    QPointer<QRScanner> self(this);
    const QUrl url = *link;
    // Opened in a later turn of the main thread, not in the middle of handling the scan. The
    // screen may close in between, so self is checked first.
    Dispatch::onMain([self, url] {
        if (!self)
            return;
        LinkOpener& opener = ScannerServices::linkOpener(self->services());
        if (!opener.canOpen(url)) {
            self->actedHeading_ = QStringLiteral("Messaging app is not available");
            self->showAlert(QStringLiteral("Fail"),
                            QStringLiteral("Messaging app is not available"), [self] {
                                if (self)
                                    self->resume();
                            });
            return;
        }
        opener.open(url, [self](bool success) {
            if (!self)
                return;
            // Success resumes at once, while a failure resumes only when its alert is answered
            // with OK.
            if (success) {
                self->resume();
                return;
            }
            self->actedHeading_ = QStringLiteral("Could not open the messaging app");
            self->showAlert(QStringLiteral("Fail"),
                            QStringLiteral("Could not open the messaging app"), [self] {
                                if (self)
                                    self->resume();
                            });
        });
    });
}

void QRScanner::openLink(const QUrl& url) {
    playFeedback();
    setActed(QStringLiteral("Opened link"), url.toDisplayString());
    QPointer<QRScanner> self(this);
    // As with a message, success resumes at once and a failure waits for OK. The heading set above
    // is corrected first, so that the panel does not claim a link was opened.
    ScannerServices::linkOpener(services()).open(url, [self](bool success) {
        if (!self)
            return;
        if (success) {
            self->resume();
            return;
        }
        self->actedHeading_ = QStringLiteral("Could not open link");
        self->showAlert(QStringLiteral("Error"), QStringLiteral("Could not open URL."), [self] {
            if (self)
                self->resume();
        });
    });
}

void QRScanner::saveContactPhone(const QString& text) {
    setActed(QStringLiteral("Phone number"), text);
    presentNewContact(ScannedContent::phoneContact(text));
}

void QRScanner::copyPlainText(const QString& text) {
    ScannerServices::pasteboard(services()).setString(text);
    // The heading replaces the one from takeCode and is what the panel shows once the alert below
    // is closed.
    setActed(QStringLiteral("Copied to the clipboard"), text);
    playFeedback();
    QPointer<QRScanner> self(this);
    showAlert(QStringLiteral("Scanned Text"),
              QStringLiteral("Text has been copied to clipboard:\n\n") + text, [self] {
                  if (self)
                      self->resume();
              });
}

// Shared by contact cards and phone numbers: shows a form filled with the contact and keeps
// scanning paused while it is being dealt with.
void QRScanner::presentNewContact(const Contact& contact) {
    auto* form = new NewContactForm(contact, &ScannerServices::linkOpener(services()));
    form->setServices(services());
    form->setWindowTitle(QStringLiteral("New Contact"));
    QPointer<QRScanner> self(this);
    // The form's bool is not looked at: however it ends, it is dismissed and scanning resumes. The
    // form may outlast the scanner, so both the screen and its navigator are checked.
    form->didComplete = [self](NewContactForm*, bool) {
        if (!self || !self->navigator())
            return;
        self->navigator()->dismiss(true, [self] {
            if (self)
                self->resume();
        });
    };
    playFeedback();
    // With no navigator to present it, nothing else would free the form.
    if (!navigator()) {
        delete form;
        return;
    }
    navigator()->present(form, PresentationStyle::FullScreen, true, [self] {
        if (self)
            self->resume();
    });
}

// An alert with a single OK. Callers pass resume in onOK, so the scanner stays paused for as long
// as the alert is open.
void QRScanner::showAlert(const QString& title, const QString& message,
                          std::function<void()> onOK) {
    auto* alert = new AlertController(title, message);
    alert->addAction(QStringLiteral("OK"), AlertController::ActionStyle::Default, std::move(onOK));
    if (navigator())
        navigator()->presentAlert(alert);
    else
        delete alert;
}

void QRScanner::openPicture(const QString& path) {
    picture_->open(path);
}

// Acts on a text from the history. It goes round takeCode, so the text is neither added to the
// history again nor held as a code in view. HistoryVC reaches it by name, through a connection and
// through invokeMethod, so its name and its QString argument have to stay as they are.
void QRScanner::actOn(const QString& text) {
    if (text.isEmpty())
        return;
    isScanning_ = false;
    handleScannedContent(text);
}

void QRScanner::historyButtonTapped() {
    if (!storyboard() || !navigator())
        return;
    // The history is known here only as a Screen, so the connection below is made by signature
    // strings that Qt matches at run time; a renamed signal or slot would still compile. HistoryVC
    // finds this connection, pops itself and then sends the row's text back.
    Screen* history = storyboard()->instantiate(QStringLiteral("HistoryVC"));
    if (!history)
        return;
    // A row of the history comes back here to be acted on.
    connect(history, SIGNAL(actRequested(QString)), this, SLOT(actOn(QString)));
    navigator()->push(history, true);
}
