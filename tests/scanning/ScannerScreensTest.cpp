#include "ScannerFakes.h"

#include "platform/CaptureSession.h"
#include "platform/ContactForm.h"
#include "platform/Preferences.h"
#include "scanning/BarCodeScanner.h"
#include "scanning/CameraPreviewView.h"
#include "scanning/HistoryVC.h"
#include "scanning/QRScanner.h"
#include "scanning/ScanHistory.h"
#include "support/AccessibilityWalk.h"
#include "support/LogCapture.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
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

} // namespace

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
    // After OK the same code is taken again at the next delivery.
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
