#include "ScannerFakes.h"

#include "platform/CaptureSession.h"
#include "scanning/BarCodeScanner.h"
#include "scanning/CameraPreviewView.h"
#include "scanning/QRScanner.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

// The scanners with the real camera source setting: a folder of pictures played as
// the camera through the real capture session. With VELUNOR_SCREENSHOTS set, each
// screen is saved there.
class PictureFolderCamera : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        services.makeCameraSource = nullptr; // the setting decides
        qputenv("VELUNOR_CAMERA_SOURCE", folder.path().toUtf8());
    }
    void TearDown() override {
        qunsetenv("VELUNOR_CAMERA_SOURCE");
        ScannerTest::TearDown();
    }
    void addPicture(const QString& fixtureName, const QString& as = {}) {
        ASSERT_TRUE(QFile::copy(fixture(fixtureName),
                                QDir(folder.path()).filePath(as.isEmpty() ? fixtureName : as)));
    }
    void snapshot(const QString& name) {
        const QString dir = qEnvironmentVariable("VELUNOR_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    QTemporaryDir folder;
};

TEST_F(PictureFolderCamera, TheQRScannerShowsThePicturesAndActsOnTheirCode) {
    // First a code outside the frame, which is not read, then one inside it.
    addPicture(QStringLiteral("qr_corner_of_frame.png"), QStringLiteral("frame1.png"));
    addPicture(QStringLiteral("qr_centre_of_frame.png"), QStringLiteral("frame2.png"));
    auto* scanner = open<QRScanner>(QStringLiteral("QRScanner"));
    ASSERT_TRUE(scanner->captureSession() && scanner->captureSession()->isSupported());
    auto* preview = scanner->findChild<CameraPreviewView*>();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(waitUntil([&] { return !preview->currentFrame().isNull(); }));
    spin(300);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_GT(scanner->captureSession()->processedFrames(), 0);
    snapshot(QStringLiteral("qrscanner_preview"));
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(pasteboard.value, QStringLiteral("centre code"));
    snapshot(QStringLiteral("qrscanner_scanned_text"));
}

TEST_F(PictureFolderCamera, TheBarcodeScannerShowsThePicturesAndItsValue) {
    addPicture(QStringLiteral("ean8_scene_zxing_abort.png"));
    auto* scanner = open<BarCodeScanner>(QStringLiteral("BarCodeScanner"));
    auto* preview = scanner->findChild<CameraPreviewView*>();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(waitUntil([&] { return !preview->currentFrame().isNull(); }));
    snapshot(QStringLiteral("barcodescanner_preview"));
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->message(), QStringLiteral("Value: 55123457"));
    EXPECT_FALSE(scanner->captureSession()->isRunning());
    snapshot(QStringLiteral("barcodescanner_found"));
}

// A video file named as the camera source that cannot be decoded: the scanner says why on
// the screen, naming the file (the media framework gives the reason).
TEST_F(PictureFolderCamera, AVideoThatCannotBeDecodedIsExplainedOnTheScanner) {
    const QString video = QDir(folder.path()).filePath(QStringLiteral("clip.mp4"));
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    qputenv("VELUNOR_CAMERA_SOURCE", video.toUtf8());
    auto* scanner = open<QRScanner>(QStringLiteral("QRScanner"));
    ASSERT_TRUE(waitUntil([&] { return scanner->problemLabel()->isVisible(); }, 8000));
    EXPECT_TRUE(scanner->problemLabel()->text().contains(QStringLiteral("clip.mp4")))
        << qPrintable(scanner->problemLabel()->text());
    snapshot(QStringLiteral("qr-scanner-undecodable-video"));
}
