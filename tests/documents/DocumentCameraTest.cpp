#include "DocumentsFixture.h"

#include "platform/CaptureSession.h"
#include "platform/DocumentCameraVC.h"
#include "platform/PdfDocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QString kPages =
    QDir::cleanPath(QStringLiteral(VELUNOR_TEST_FIXTURES "/../../platform/fixtures/pages"));

// A camera source of one photographed page, as the camera source setting names it.
class CameraSourceFolder {
public:
    explicit CameraSourceFolder(const QString& picture) {
        QFile::copy(kPages + QLatin1Char('/') + picture, dir.filePath(picture));
        old = qgetenv("VELUNOR_CAMERA_SOURCE");
        qputenv("VELUNOR_CAMERA_SOURCE", dir.path().toUtf8());
    }
    ~CameraSourceFolder() {
        if (old.isEmpty())
            qunsetenv("VELUNOR_CAMERA_SOURCE");
        else
            qputenv("VELUNOR_CAMERA_SOURCE", old);
    }
    QTemporaryDir dir;
    QByteArray old;
};

std::array<QPointF, 4> trueCorners(const QString& name) {
    QFile file(kPages + QStringLiteral("/corners.json"));
    file.open(QIODevice::ReadOnly);
    const QJsonArray points = QJsonDocument::fromJson(file.readAll()).object()[name].toArray();
    std::array<QPointF, 4> corners;
    for (int i = 0; i < 4; ++i)
        corners[i] = QPointF(points[i].toArray()[0].toDouble(), points[i].toArray()[1].toDouble());
    return corners;
}

class DocumentCamera : public DocumentsTest {
protected:
    void SetUp() override {
        DocumentsTest::SetUp();
        registerDocumentScreens(); // the real camera, not a fake
    }
};

TEST_F(DocumentCamera, APageHeldStillIsTakenCroppedKeptAndSavedAsAPdf) {
    CameraSourceFolder source(QStringLiteral("tilted.jpg"));
    openHome();
    home()->scanDocumentBtn->click();
    nav()->finishTransition();
    auto* camera = presented<DocumentCameraVC>();
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->isSupported());
    EXPECT_TRUE(camera->autoCapture());
    // The page is outlined, then taken by itself once it has held still.
    ASSERT_TRUE(waitUntil([&] { return camera->liveQuad().has_value(); }, 8000));
    snapshot(window.get(), QStringLiteral("document-camera-live"));
    ASSERT_TRUE(waitUntil([&] { return camera->isReviewing(); }, 8000));
    const auto truth = trueCorners(QStringLiteral("tilted"));
    for (int i = 0; i < 4; ++i) {
        const QPointF miss = camera->reviewCorners()[i] - truth[i];
        EXPECT_LT(std::hypot(miss.x(), miss.y()), 8.0) << "corner " << i;
    }
    snapshot(window.get(), QStringLiteral("document-camera-review"));
    EXPECT_FALSE(camera->saveBtn->isEnabled());
    camera->keepBtn->click();
    ASSERT_EQ(camera->pages().size(), 1);
    // Straightened: about as large as the page's sides, taller than wide.
    const QImage page = camera->pages()[0];
    EXPECT_GT(page.height(), page.width());
    EXPECT_NEAR(page.height(), std::hypot(truth[3].x() - truth[0].x(), truth[3].y() - truth[0].y()),
                12);
    EXPECT_TRUE(camera->saveBtn->isEnabled());
    // The same page is not taken twice by itself.
    spin(DocumentCameraVC::kSteadyMs + 600);
    EXPECT_FALSE(camera->isReviewing());
    snapshot(window.get(), QStringLiteral("document-camera-strip"));

    home()->now = [] { return QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)); };
    camera->saveBtn->click();
    nav()->finishTransition();
    flushDeletes();
    ASSERT_TRUE(waitUntil([&] {
        flushDeletes();
        return nav()->currentAlert() && nav()->currentAlert()->title() == QLatin1String("Success");
    }));
    ASSERT_EQ(documents().size(), 1);
    EXPECT_TRUE(documents()[0].startsWith(QLatin1String("scan_")));
    const auto pdf = PdfDocument::open(documentPath(documents()[0]));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 1);
    EXPECT_EQ(pdf->pageAt(0)->bounds().size(), QSizeF(page.size()));
}

// A camera held over one picture, changed by the test, at a camera's frame rate.
class HeldPicture : public FrameSource {
public:
    HeldPicture() {
        timer.setInterval(40);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            if (!picture.isNull())
                Q_EMIT frameArrived(picture);
        });
    }
    bool start() override {
        timer.start();
        return true;
    }
    void stop() override { timer.stop(); }
    bool isRunning() const override { return timer.isActive(); }
    QTimer timer;
    QImage picture;
};

// The next page lying exactly where the last one lay (a page turned in a book, a sheet
// taken off a pile): the outline does not move, what is on the page does.
TEST_F(DocumentCamera, AutomaticCaptureTakesTheNextPageLyingWhereTheLastOneLay) {
    openHome();
    auto source = std::make_unique<HeldPicture>();
    HeldPicture* held = source.get();
    const QImage first(kPages + QStringLiteral("/tilted.jpg"));
    ASSERT_FALSE(first.isNull());
    held->picture = first;
    auto* camera = new DocumentCameraVC(std::make_unique<CaptureSession>(std::move(source)));
    nav()->present(camera, PresentationStyle::FullScreen, false);
    nav()->finishTransition();
    ASSERT_TRUE(waitUntil([&] { return camera->isReviewing(); }, 8000));
    const std::array<QPointF, 4> corners = camera->reviewCorners();
    camera->keepBtn->click();
    ASSERT_EQ(camera->pages().size(), 1);

    // The same page stays: it is not taken again.
    spin(DocumentCameraVC::kSteadyMs + 500);
    EXPECT_FALSE(camera->isReviewing());
    EXPECT_EQ(camera->hint(), QStringLiteral("Turn to the next page"));

    // The next page: the same sheet in the same place with other writing on it.
    QImage second = first.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&second);
        // Clean paper inside the outline, then a few thick lines where the first page's
        // many thin ones were.
        QPolygonF inside;
        const QPointF middle = (corners[0] + corners[1] + corners[2] + corners[3]) / 4;
        for (const QPointF& corner : corners)
            inside << middle + (corner - middle) * 0.92;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(238, 238, 236));
        painter.drawPolygon(inside);
        const QRectF box = inside.boundingRect();
        painter.setClipRegion(QRegion(inside.toPolygon()));
        painter.setBrush(QColor(40, 40, 48));
        for (double y = box.top() + box.height() * 0.2; y < box.bottom() - box.height() * 0.2;
             y += box.height() / 6)
            painter.drawRect(QRectF(box.left(), y, box.width(), box.height() / 20));
    }
    held->picture = second;
    ASSERT_TRUE(waitUntil([&] { return camera->isReviewing(); }, 8000))
        << "the next page is taken by itself";
    camera->keepBtn->click();
    EXPECT_EQ(camera->pages().size(), 2);
}

TEST_F(DocumentCamera, ManualModeWaitsForTheShutterAndCornersCanBeMovedOrRetaken) {
    CameraSourceFolder source(QStringLiteral("shadow.jpg"));
    DocumentCameraVC camera;
    bool cancelled = false;
    camera.didCancel = [&] { cancelled = true; };
    camera.resize(390, 844);
    camera.show();
    camera.setAutoCapture(false);
    camera.viewDidAppear();
    ASSERT_TRUE(waitUntil([&] { return camera.liveQuad().has_value(); }, 8000));
    spin(DocumentCameraVC::kSteadyMs + 600);
    EXPECT_FALSE(camera.isReviewing());
    camera.shutterBtn->click();
    ASSERT_TRUE(camera.isReviewing());
    // Dragging a corner past the picture keeps it on the picture.
    camera.setReviewCorner(0, QPointF(-50, -50));
    EXPECT_EQ(camera.reviewCorners()[0], QPointF(0, 0));
    camera.retakeBtn->click();
    EXPECT_FALSE(camera.isReviewing());
    EXPECT_TRUE(camera.pages().isEmpty());
    camera.saveBtn->click(); // nothing to save yet
    camera.cancelBtn->click();
    EXPECT_TRUE(cancelled);
    for (QPushButton* b : {camera.cancelBtn, camera.saveBtn, camera.autoBtn, camera.shutterBtn,
                           camera.retakeBtn, camera.keepBtn})
        EXPECT_FALSE(b->accessibleName().isEmpty());
}

TEST_F(DocumentCamera, WithoutCameraOrSourceScanningIsNotSupported) {
    DocumentCameraVC camera(std::make_unique<CaptureSession>(nullptr));
    EXPECT_FALSE(camera.isSupported());
}

} // namespace
