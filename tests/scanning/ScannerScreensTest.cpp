#include "ScannerFakes.h"

#include "platform/CaptureSession.h"
#include "platform/ContactForm.h"
#include "platform/Locations.h"
#include "platform/PhotoPicker.h"
#include "platform/Preferences.h"
#include "scanning/BarCodeScanner.h"
#include "scanning/CameraPreviewView.h"
#include "scanning/HistoryVC.h"
#include "scanning/QRScanner.h"
#include "scanning/ScanHistory.h"
#include "scanning/ScannerChrome.h"
#include "support/AccessibilityWalk.h"
#include "support/LogCapture.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

namespace {

// A frame the size of the phone's view with the picture scaled into its middle, so
// all of the picture lies inside the QR scanner's frame.
QImage centredFrame(const QString& picture, int width = 240) {
    QImage frame(390, 844, QImage::Format_RGB32);
    frame.fill(QColor(220, 220, 220));
    const QImage p = QImage(fixture(picture)).scaledToWidth(width, Qt::SmoothTransformation);
    QPainter(&frame).drawImage((frame.width() - p.width()) / 2, (frame.height() - p.height()) / 2,
                               p);
    return frame;
}

QImage emptyFrame() {
    QImage frame(390, 844, QImage::Format_RGB32);
    frame.fill(QColor(220, 220, 220));
    return frame;
}

// With VELUNOR_SCREENSHOTS set, the window is saved there as a PNG.
void snapshot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("VELUNOR_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Presses a focused button the way the keyboard does.
void pressReturn(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace

// The camera driven frame by frame, each frame looked at before the next is shown, as a
// camera's would be at its own pace (the worker drops what arrives while it is busy).
class HeldCodeTest : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        // Leaving is counted in frames here; the time part would only make the test wait.
        ActedCodes::setReleaseDelay(0);
    }
    void TearDown() override {
        ActedCodes::setReleaseDelay(800);
        ScannerTest::TearDown();
    }
    // Shows `frame` until the worker has taken `count` of them; answers what is pressed
    // (`press`) on every alert that comes up meanwhile.
    void feed(CaptureSession* session, const QImage& frame, int count, const QString& press) {
        for (int i = 0; i < count; ++i) {
            const int before = session->processedFrames();
            ASSERT_TRUE(waitUntil([&] {
                if (alert())
                    alert()->tapAction(press);
                camera->show(frame);
                return session->processedFrames() > before;
            }));
        }
        // The last frame's result arrives before the worker takes another.
        const int before = session->processedFrames();
        ASSERT_TRUE(waitUntil([&] {
            camera->show(frame);
            return session->processedFrames() > before;
        }));
        spin(5);
        if (alert())
            alert()->tapAction(press);
        spin(5);
    }
    // Every action plays the scan tone twice: once when the code is taken, once its own.
    int actions() const { return int(sounds.played.count(1103)) / 2; }
};

TEST_F(HeldCodeTest, ACodeInViewIsActedOnOnceUntilItLeavesOrThePersonScansAgain) {
    struct Case {
        const char* fixture;
        QString press; // what the person answers the action's alert with
        QString heading;
        QString detail;
        QStringList opened; // links handed over by one action
        int frames;         // how long the code is held up first
    };
    const Case cases[] = {
        {"qr_link.png",
         "",
         "Opened link",
         "https://example.com/menu",
         {"https://example.com/menu"},
         75}, // five seconds of a camera at 15 frames a second
        {"qr_sms.png",
         "",
         "Opened the messaging app",
         "SMSTO:5551234:See you",
         {"sms:5551234&body=See%20you"},
         20},
        {"qr_wifi.png", "Join", "Wi-Fi network", "Home", {"prefs:root=WIFI&SSID=Home"}, 20},
        {"qr_text.png", "OK", "Copied to the clipboard", "Table 12, ask for Ana", {}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        sounds.played.clear();
        opener.opened.clear();
        auto* scanner = open<QRScanner>(QStringLiteral("QRScanner"));
        CaptureSession* session = scanner->captureSession();
        ASSERT_TRUE(session);
        ScanAgainPanel* panel = scanner->scanAgainPanel();
        const QImage code = centredFrame(QString::fromLatin1(c.fixture), 200);

        feed(session, code, c.frames, c.press);
        EXPECT_EQ(actions(), 1);
        EXPECT_EQ(opener.opened, c.opened);
        EXPECT_TRUE(scanner->isScanning());
        // What was acted on is shown, with the way to scan it again.
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->heading(), c.heading);
        EXPECT_EQ(panel->detail(), c.detail);
        EXPECT_EQ(panel->scanAgainButton()->accessibleName(), QStringLiteral("Scan again"));
        EXPECT_TRUE(panel->scanAgainButton()->hasFocus());
        snapshot(window.get(), QStringLiteral("scan-again-") +
                                   QString::fromLatin1(c.fixture).section(QLatin1Char('.'), 0, 0));

        // "Scan again" from the keyboard: the code still in view is taken once more.
        pressReturn(panel->scanAgainButton());
        EXPECT_FALSE(panel->isVisible());
        feed(session, code, 8, c.press);
        EXPECT_EQ(actions(), 2);

        // A frame or two without it (a blur, a hand) is not leaving.
        feed(session, emptyFrame(), 2, c.press);
        feed(session, code, 6, c.press);
        EXPECT_EQ(actions(), 2);
        // Away for a while and back: acted on again, without a press.
        feed(session, emptyFrame(), ActedCodes::kMissingFrames + 2, c.press);
        EXPECT_FALSE(panel->isVisible());
        feed(session, code, 4, c.press);
        EXPECT_EQ(actions(), 3);
        nav()->pop(false);
        spin(10);
    }
}

// A code already acted on does not block a different one, and a picture the person opens
// is read even when its code is the one held.
TEST_F(HeldCodeTest, AnotherCodeOrAChosenPictureIsStillTaken) {
    auto* scanner = open<QRScanner>(QStringLiteral("QRScanner"));
    CaptureSession* session = scanner->captureSession();
    feed(session, centredFrame(QStringLiteral("qr_link.png"), 200), 10, QString());
    EXPECT_EQ(opener.opened.size(), 1);
    feed(session, centredFrame(QStringLiteral("qr_sms.png"), 200), 10, QString());
    EXPECT_EQ(opener.opened.size(), 2);
    scanner->openPicture(fixture(QStringLiteral("qr_sms.png")));
    EXPECT_TRUE(waitUntil([&] { return opener.opened.size() == 3; }));
}

TEST_F(HeldCodeTest, TheBarcodeScannerShowsABarcodeInViewOnce) {
    auto* scanner = open<BarCodeScanner>(QStringLiteral("BarCodeScanner"));
    CaptureSession* session = scanner->captureSession();
    ASSERT_TRUE(session);
    int found = 0;
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QPainter(&frame).drawImage(10, 10, QImage(fixture(QStringLiteral("code93.png"))));
    auto feedCounting = [&](const QImage& f, int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(waitUntil([&] {
                if (alert()) {
                    ++found;
                    alert()->tapAction(QStringLiteral("OK"));
                }
                const int before = session->processedFrames();
                camera->show(f);
                return session->processedFrames() > before;
            }));
            spin(2);
        }
        spin(20);
        if (alert()) {
            ++found;
            alert()->tapAction(QStringLiteral("OK"));
        }
    };
    feedCounting(frame, 20);
    EXPECT_EQ(found, 1);
    ASSERT_TRUE(scanner->scanAgainPanel()->isVisible());
    EXPECT_EQ(scanner->scanAgainPanel()->detail(), QStringLiteral("HELLO-93"));
    scanner->scanAgainPanel()->scanAgainButton()->click();
    feedCounting(frame, 6);
    EXPECT_EQ(found, 2);
}

// A video the camera source cannot decode says why on the scanner, not only in the log.
TEST_F(ScannerTest, AFailingCameraSourceSaysWhyOnTheScanner) {
    for (const QString id : {QStringLiteral("QRScanner"), QStringLiteral("BarCodeScanner")}) {
        SCOPED_TRACE(id.toStdString());
        auto* screen = open<Screen>(id);
        ASSERT_TRUE(camera);
        auto* label = screen->findChild<QLabel*>(QStringLiteral("cameraProblem"));
        ASSERT_TRUE(label);
        EXPECT_FALSE(label->isVisible());
        Q_EMIT camera->failed(QStringLiteral("The video \u201cclip.mp4\u201d cannot be shown "
                                             "as the camera picture: <b>no decoder</b>"));
        spin(10);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(label->text().contains(QStringLiteral("<b>no decoder</b>")));
        EXPECT_TRUE(screen->rect().contains(label->geometry()));
        snapshot(window.get(), QStringLiteral("camera-problem-") + id);
        nav()->pop(false);
        spin(10);
    }
}

TEST_F(ScannerTest, QRScannerTakesOnlyTheFirstOfTwoCodesAndPausesUntilTheAlertIsAnswered) {
    auto* scanner = open<QRScanner>(QStringLiteral("QRScanner"));
    ASSERT_TRUE(scanner->captureSession() && scanner->captureSession()->isRunning());
    const QImage two = centredFrame(QStringLiteral("qr_two_codes.png"));
    ASSERT_TRUE(waitUntil([&] {
        camera->show(two);
        return alert() != nullptr;
    }));
    // Plain text: copied and shown; only one of the two codes made an action.
    EXPECT_EQ(alert()->title(), QStringLiteral("Scanned Text"));
    EXPECT_TRUE(pasteboard.value == "first code" || pasteboard.value == "second code");
    EXPECT_EQ(alert()->message(),
              QStringLiteral("Text has been copied to clipboard:\n\n") + pasteboard.value);
    EXPECT_FALSE(scanner->isScanning());
    // Taken: vibration and tone, then the action's own feedback.
    EXPECT_EQ(sounds.played, (QList<int>{4095, 1103, 4095, 1103}));

    // While the alert is open the same code keeps coming and is dropped.
    for (int i = 0; i < 20; ++i) {
        camera->show(two);
        spin(10);
    }
    EXPECT_EQ(pasteboard.writes, 1);
    ASSERT_TRUE(alert()->tapAction(QStringLiteral("OK")));
    EXPECT_TRUE(scanner->isScanning());
    // After OK the code still in view is not taken again until the person asks.
    for (int i = 0; i < 20; ++i) {
        camera->show(two);
        spin(10);
    }
    EXPECT_EQ(pasteboard.writes, 1);
    scanner->scanAgainPanel()->scanAgainButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        camera->show(two);
        return pasteboard.writes == 2;
    }));
}

TEST_F(ScannerTest, QRScannerReadsOnlyInsideItsFrame) {
    auto* scanner = open<QRScanner>(QStringLiteral("QRScanner"));
    const QImage corner(fixture(QStringLiteral("qr_corner_of_frame.png")));
    for (int i = 0; i < 30; ++i) {
        camera->show(corner);
        spin(10);
    }
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(scanner->isScanning());
    EXPECT_TRUE(
        showUntil(QStringLiteral("qr_centre_of_frame.png"), [&] { return alert() != nullptr; }));
    EXPECT_EQ(pasteboard.value, QStringLiteral("centre code"));
}

TEST_F(ScannerTest, QRScannerReportsTheSixKindsOnly) {
    auto* scanner = open<QRScanner>(QStringLiteral("QRScanner"));
    // Code 93 is not among the QR scanner's kinds, EAN-13 is.
    const QImage code93 = centredFrame(QStringLiteral("code93.png"));
    for (int i = 0; i < 20; ++i) {
        camera->show(code93);
        spin(10);
    }
    EXPECT_EQ(alert(), nullptr);
    const QImage ean13 = centredFrame(QStringLiteral("ean13.png"));
    ASSERT_TRUE(waitUntil([&] {
        camera->show(ean13);
        return !nav()->presented().isEmpty();
    }));
    // Thirteen digits: a phone number by the ten-digit rule, so the contact form opens.
    auto* form = qobject_cast<NewContactForm*>(nav()->presented().first());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->contact().givenName, QStringLiteral("Contact"));
    EXPECT_EQ(form->contact().phoneNumbers,
              (QList<Contact::Phone>{{Contact::Label::Main, QStringLiteral("4006381333931")}}));
    Q_UNUSED(scanner);
}

TEST_F(ScannerTest, WithoutACameraTheNotSupportedAlertShowsAndNoSessionStartsAgain) {
    hasCamera = false;
    auto* scanner = open<QRScanner>(QStringLiteral("QRScanner"));
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->title(), QStringLiteral("Scanning is not supported."));
    EXPECT_EQ(
        alert()->message(),
        QStringLiteral(
            "Your device does not support scanning QR codes. Please use a device with a camera."));
    EXPECT_EQ(alert()->actionTitles(), QStringList{QStringLiteral("OK")});
    alert()->tapAction(QStringLiteral("OK"));
    EXPECT_EQ(scanner->captureSession(), nullptr);
    // Covered and uncovered: still nothing starts; the close button still works.
    hasCamera = true;
    nav()->push(new Screen, false);
    nav()->pop(false);
    spin(10);
    EXPECT_EQ(scanner->captureSession(), nullptr);
    EXPECT_EQ(camera, nullptr);
    scanner->closeButton()->click();
    spin(10);
    EXPECT_EQ(nav()->stack().size(), 1);
}

TEST_F(ScannerTest, CoveringTheScannerStopsTheCameraAndUncoveringStartsIt) {
    auto* scanner = open<QRScanner>(QStringLiteral("QRScanner"));
    EXPECT_TRUE(camera->running);
    nav()->push(new Screen, false);
    EXPECT_FALSE(camera->running);
    nav()->pop(false);
    EXPECT_TRUE(camera->running);
    EXPECT_TRUE(scanner->isScanning());
}

TEST_F(ScannerTest, TorchSymbolsFollowTheDeviceAndAFailureIsLogged) {
    LogCapture log;
    auto* qr = open<QRScanner>(QStringLiteral("QRScanner"));
    qr->flashButton()->click();
    EXPECT_TRUE(camera->torch);
    EXPECT_EQ(qr->flashButton()->property("symbol").toString(),
              QStringLiteral("flashlight.on.fill"));
    // Switched off elsewhere: the next tap reads the device and switches it on again.
    camera->torch = false;
    qr->flashButton()->click();
    EXPECT_TRUE(camera->torch);
    qr->flashButton()->click();
    EXPECT_EQ(qr->flashButton()->property("symbol").toString(),
              QStringLiteral("flashlight.off.fill"));
    camera->torchFails = true;
    qr->flashButton()->click();
    EXPECT_EQ(qr->flashButton()->property("symbol").toString(),
              QStringLiteral("flashlight.off.fill"));
    EXPECT_TRUE(log.contains(QStringLiteral("Torch could not be used")));

    auto* bar = open<BarCodeScanner>(QStringLiteral("BarCodeScanner"));
    EXPECT_EQ(bar->flashButton()->property("symbol").toString(), QStringLiteral("bolt.slash.fill"));
    bar->flashButton()->click();
    EXPECT_EQ(bar->flashButton()->property("symbol").toString(), QStringLiteral("bolt.fill"));
    EXPECT_TRUE(bar->isFlashOn());
    bar->flashButton()->click();
    EXPECT_EQ(bar->flashButton()->property("symbol").toString(), QStringLiteral("bolt.slash.fill"));
    EXPECT_FALSE(bar->isFlashOn());
}

TEST_F(ScannerTest, BarcodeScannerReportsABarcodeAnywhereOnceAndScansAgainAfterOK) {
    auto* scanner = open<BarCodeScanner>(QStringLiteral("BarCodeScanner"));
    ASSERT_TRUE(camera && camera->running);
    // A QR code is not reported.
    const QImage qr(fixture(QStringLiteral("qr_centre_of_frame.png")));
    for (int i = 0; i < 20; ++i) {
        camera->show(qr);
        spin(10);
    }
    EXPECT_EQ(alert(), nullptr);
    // A barcode far from the guide is.
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QPainter(&frame).drawImage(10, 10, QImage(fixture(QStringLiteral("code93.png"))));
    ASSERT_TRUE(waitUntil([&] {
        camera->show(frame);
        return alert() != nullptr;
    }));
    EXPECT_EQ(alert()->title(), QStringLiteral("Barcode Found!"));
    EXPECT_EQ(alert()->message(), QStringLiteral("Value: HELLO-93"));
    EXPECT_FALSE(camera->running);
    const int starts = camera->starts;
    alert()->tapAction(QStringLiteral("OK"));
    EXPECT_TRUE(camera->running);
    EXPECT_EQ(camera->starts, starts + 1);
    Q_UNUSED(scanner);
}

TEST_F(ScannerTest, BarcodeScannerCameraAccess) {
    struct Case {
        CameraSource::Permission permission;
        bool grant;
        bool cameraRuns;
        bool alerts;
    };
    const Case cases[] = {
        {CameraSource::Permission::Authorized, true, true, false},
        {CameraSource::Permission::NotDetermined, true, true, false},
        {CameraSource::Permission::NotDetermined, false, false, false},
        {CameraSource::Permission::Denied, false, false, true},
        {CameraSource::Permission::Restricted, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.permission) * 10 + c.grant);
        camera = nullptr;
        access.permission = c.permission;
        access.grant = c.grant;
        auto* scanner = open<BarCodeScanner>(QStringLiteral("BarCodeScanner"));
        spin(20);
        EXPECT_EQ(camera != nullptr && camera->running, c.cameraRuns);
        EXPECT_EQ(alert() != nullptr, c.alerts);
        if (c.alerts) {
            EXPECT_EQ(alert()->title(), QStringLiteral("Camera Access Required"));
            EXPECT_EQ(alert()->message(),
                      QStringLiteral(
                          "Please allow camera access in Settings to use the barcode scanner"));
            EXPECT_EQ(alert()->actionTitles(), (QStringList{"Settings", "Cancel"}));
            alert()->tapAction(QStringLiteral("Settings"));
            spin(10);
            EXPECT_EQ(opener.opened.value(opener.opened.size() - 1),
                      QStringLiteral("app-settings:"));
        }
        Q_UNUSED(scanner);
        nav()->pop(false);
        spin(10);
    }
}

TEST_F(ScannerTest, PicturesGoDownTheCameraPath) {
    auto* bar = open<BarCodeScanner>(QStringLiteral("BarCodeScanner"));
    bar->openPicture(fixture(QStringLiteral("ean8_scene_zxing_abort.png")));
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->message(), QStringLiteral("Value: 55123457"));
    alert()->tapAction(QStringLiteral("OK"));

    struct Case {
        QString file, title;
    };
    const Case cases[] = {
        {fixture(QStringLiteral("no_code_stripes.png")), QStringLiteral("No Code Found")},
        {fixture(QStringLiteral("missing.png")), QStringLiteral("Error")},
        {QStringLiteral(VELUNOR_TEST_FIXTURES), QStringLiteral("Error")},
    };
    for (const Case& c : cases) {
        bar->openPicture(c.file);
        ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; })) << qPrintable(c.file);
        EXPECT_EQ(alert()->title(), c.title) << qPrintable(c.file);
        alert()->tapAction(QStringLiteral("OK"));
    }

    // The QR scanner reads the whole picture (no frame), and acts on it as on a camera code.
    auto* qr = open<QRScanner>(QStringLiteral("QRScanner"));
    qr->openPicture(fixture(QStringLiteral("qr_corner_of_frame.png")));
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->title(), QStringLiteral("Scanned Text"));
    EXPECT_EQ(pasteboard.value, QStringLiteral("corner code"));
    EXPECT_FALSE(qr->isScanning());
}

// "Open a picture" lists the photo library inside the window; the photo picked there is
// scanned as the camera's picture would be, and "Cancel" scans nothing.
TEST_F(ScannerTest, OpenAPictureShowsThePhotoLibraryInTheWindow) {
    const QString library = Locations::photoLibraryFolder();
    QDir().mkpath(library);
    struct Case {
        QString screen, picture, title;
        bool cancel;
    };
    const Case cases[] = {
        {QStringLiteral("QRScanner"), QStringLiteral("qr_corner_of_frame.png"),
         QStringLiteral("Scanned Text"), false},
        {QStringLiteral("BarCodeScanner"), QStringLiteral("ean8_scene_zxing_abort.png"),
         QStringLiteral("Barcode Found!"), false},
        {QStringLiteral("BarCodeScanner"), QStringLiteral("ean8_scene_zxing_abort.png"), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.toStdString() + (c.cancel ? " cancelled" : " picked"));
        const QString photo = QDir(library).filePath(c.picture);
        QFile::remove(photo);
        ASSERT_TRUE(QFile::copy(fixture(c.picture), photo));
        auto* screen = open<Screen>(c.screen);
        auto* button = screen->findChild<QPushButton*>(QStringLiteral("pictureButton"));
        ASSERT_TRUE(button);
        button->click();
        nav()->finishTransition();
        const auto shown = nav()->presented();
        auto* picker = shown.isEmpty() ? nullptr : qobject_cast<PhotoPicker*>(shown.last());
        ASSERT_TRUE(picker) << "no in-window picker";
        const int index = int(picker->listedPaths().indexOf(photo));
        ASSERT_GE(index, 0);
        if (c.cancel) {
            picker->cancelBtn->click();
            nav()->finishTransition();
            spin(200);
            EXPECT_FALSE(alert());
            EXPECT_TRUE(nav()->presented().isEmpty());
        } else {
            picker->toggle(index);
            picker->addBtn->click();
            nav()->finishTransition();
            ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
            EXPECT_EQ(alert()->title(), c.title);
            alert()->tapAction(QStringLiteral("OK"));
        }
        QFile::remove(photo);
        nav()->pop(false);
        spin(10);
    }
}

// A picture dropped on either scanner is read as the camera's picture would be; a drag
// that carries no local file is refused, so the window may take it instead.
TEST_F(ScannerTest, ADroppedPictureIsScannedAndOnlyLocalFilesAreTaken) {
    struct Case {
        QString screen, picture, title;
    };
    const Case cases[] = {
        {QStringLiteral("QRScanner"), QStringLiteral("qr_corner_of_frame.png"),
         QStringLiteral("Scanned Text")},
        {QStringLiteral("BarCodeScanner"), QStringLiteral("ean8_scene_zxing_abort.png"),
         QStringLiteral("Barcode Found!")},
        {QStringLiteral("BarCodeScanner"), QStringLiteral("no_code_stripes.png"),
         QStringLiteral("No Code Found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.toStdString() + " " + c.picture.toStdString());
        auto* screen = open<Screen>(c.screen);
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.com/code.png"))});
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &remote, Qt::LeftButton,
                                Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &refused);
        EXPECT_FALSE(refused.isAccepted());

        QMimeData local;
        local.setUrls({QUrl::fromLocalFile(fixture(c.picture))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &drop);
        ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
        EXPECT_EQ(alert()->title(), c.title);
        alert()->tapAction(QStringLiteral("OK"));
        nav()->pop(false);
        spin(10);
    }
}

TEST_F(ScannerTest, EveryControlHasAName) {
    for (const QString id : {QStringLiteral("QRScanner"), QStringLiteral("BarCodeScanner"),
                             QStringLiteral("HistoryVC")}) {
        auto* screen = open<Screen>(id);
        EXPECT_EQ(Accessibility::unnamedControls(screen), QStringList()) << qPrintable(id);
    }
    Contact full;
    full.phoneNumbers << Contact::Phone{Contact::Label::Mobile, "1"};
    full.emailAddresses << Contact::Text{Contact::Label::Work, "a@b.c"};
    full.postalAddresses << Contact::Address{Contact::Label::Home, "s", "c", "st", "p", "co"};
    full.urlAddresses << Contact::Text{Contact::Label::HomePage, "https://example.com"};
    NewContactForm form(full);
    EXPECT_EQ(Accessibility::unnamedControls(&form), QStringList());
}

// A code's text is shown as the characters it holds: markup in a network name or password
// must neither load a file as a picture nor push the alert's other lines out of sight.
TEST_F(ScannerTest, MarkupInAScannedCodeIsShownAsItsCharacters) {
    auto* qr = open<QRScanner>(QStringLiteral("QRScanner"));
    qr->openPicture(fixture(QStringLiteral("qr_wifi_markup.png")));
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->title(), QStringLiteral("WiFi Network Found"));
    auto* message = alert()->findChild<QLabel*>(QStringLiteral("alertMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    for (const char* shown : {"SSID: <h1>FREE WIFI</h1>", "Password: <img src=\"/dev/zero\">",
                              "Tap Join to open WiFi settings."})
        EXPECT_TRUE(message->text().contains(QLatin1String(shown))) << shown;
    // Every line fits: the label has the height its wrapped text needs.
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
}

// A code acted on goes into the history with its source and a small picture of it; the
// history, opened from the scanner, acts on a row again through the same interpreter, and
// the Delete key removes a row from the file too.
TEST_F(ScannerTest, ActedOnCodesAreKeptAndActedOnAgainFromTheHistory) {
    ScanHistory& history = ScanHistory::standard();
    history.clear();
    auto* qr = open<QRScanner>(QStringLiteral("QRScanner"));
    qr->openPicture(fixture(QStringLiteral("qr_corner_of_frame.png")));
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    alert()->tapAction(QStringLiteral("OK"));
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_EQ(history.entries()[0].text, QStringLiteral("corner code"));
    EXPECT_EQ(history.entries()[0].kind, QStringLiteral("QR"));
    EXPECT_EQ(history.entries()[0].source, QStringLiteral("qr_corner_of_frame.png"));
    EXPECT_FALSE(QImage::fromData(history.entries()[0].thumbnail).isNull());

    auto* button = qr->findChild<QPushButton*>(QStringLiteral("historyButton"));
    ASSERT_TRUE(button);
    button->click();
    auto* screen = qobject_cast<HistoryVC*>(nav()->stack().last());
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->list()->count(), 1);
    screen->searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(screen->list()->count(), 0);
    screen->searchField()->setText(QStringLiteral("CORNER"));
    ASSERT_EQ(screen->list()->count(), 1);

    const int writes = pasteboard.writes;
    screen->actOn(0);
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->title(), QStringLiteral("Scanned Text"));
    EXPECT_EQ(pasteboard.writes, writes + 1);
    alert()->tapAction(QStringLiteral("OK"));

    button->click();
    screen = qobject_cast<HistoryVC*>(nav()->stack().last());
    ASSERT_TRUE(screen);
    screen->list()->setCurrentRow(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(screen->list(), &del);
    EXPECT_EQ(screen->list()->count(), 0);
    EXPECT_TRUE(ScanHistory(history.filePath()).entries().isEmpty());
}

// A kind turned off in the "Kinds" sheet is no longer read, and stays off for the next
// scanner; every switch of the sheet has a name.
TEST_F(ScannerTest, BarcodeKindsTurnedOffAreNotReadAndRemembered) {
    auto* bar = open<BarCodeScanner>(QStringLiteral("BarCodeScanner"));
    EXPECT_EQ(BarCodeScanner::chosenKinds(), BarCodeScanner::scannedKinds());
    bar->kindsButtonTapped();
    ASSERT_TRUE(bar->kindsSheet() && bar->kindsSheet()->isVisible());
    EXPECT_EQ(Accessibility::unnamedControls(bar), QStringList());
    auto* ean8 = bar->kindsSheet()->findChild<QCheckBox*>(QStringLiteral("kind EAN-8"));
    ASSERT_TRUE(ean8 && ean8->isChecked());
    ean8->setChecked(false);
    EXPECT_FALSE(BarCodeScanner::chosenKinds() & CodeKind::EAN8);

    bar->openPicture(fixture(QStringLiteral("ean8_scene_zxing_abort.png")));
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->title(), QStringLiteral("No Code Found"));
    alert()->tapAction(QStringLiteral("OK"));

    auto* again = open<BarCodeScanner>(QStringLiteral("BarCodeScanner"));
    again->kindsButtonTapped();
    auto* box = again->kindsSheet()->findChild<QCheckBox*>(QStringLiteral("kind EAN-8"));
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    EXPECT_EQ(BarCodeScanner::chosenKinds(), BarCodeScanner::scannedKinds());
    again->openPicture(fixture(QStringLiteral("ean8_scene_zxing_abort.png")));
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->message(), QStringLiteral("Value: 55123457"));
    // Written now: a flush left for the exit runs after the atomic writer's own statics.
    Preferences::standard().flush();
}
