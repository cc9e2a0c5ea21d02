#include "platform/CaptureSession.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// A camera that delivers frames when told, from a thread of the test's choosing.
class ManualSource final : public FrameSource {
public:
    bool start() override { return running_ = true; }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    bool hasTorch() const override { return true; }
    bool setTorch(bool on) override {
        if (refuseTorch)
            return false;
        torch_ = on;
        return true;
    }
    bool isTorchOn() const override { return torch_; }
    void deliver(int tag) {
        QImage frame(8, 8, QImage::Format_RGB32);
        frame.fill(QColor(tag, 0, 0));
        Q_EMIT frameArrived(frame);
    }
    bool refuseTorch = false;

private:
    bool running_ = false;
    bool torch_ = false;
};

struct Session {
    ManualSource* source = new ManualSource;
    CaptureSession session{std::unique_ptr<FrameSource>(source)};
};

} // namespace

TEST(CaptureSession, DropsFramesWhileTheWorkerIsBusyAndDeliversOnTheMainThread) {
    Session s;
    std::atomic<bool> release{false};
    std::vector<int> seen;
    bool onMain = true;
    s.session.setProcessor(
        [&](const QImage& frame) -> std::any {
            while (!release)
                QThread::msleep(1);
            return qRed(frame.pixel(0, 0));
        },
        [&](const std::any& result) {
            onMain = onMain && QThread::currentThread() == qApp->thread();
            seen.push_back(std::any_cast<int>(result));
        });
    ASSERT_TRUE(s.session.start());
    for (int tag = 1; tag <= 20; ++tag)
        s.source->deliver(tag);
    release = true;
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    spin(50);
    // The first frame occupied the worker; the nineteen that came while it ran were dropped.
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(s.session.droppedFrames(), 19);
    EXPECT_TRUE(onMain);

    s.source->deliver(42);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), 42);
}

TEST(CaptureSession, AResultFinishedAfterStopIsNotDelivered) {
    Session s;
    std::atomic<bool> release{false};
    int delivered = 0;
    s.session.setProcessor(
        [&](const QImage&) -> std::any {
            while (!release)
                QThread::msleep(1);
            return 1;
        },
        [&](const std::any&) { ++delivered; });
    s.session.start();
    s.source->deliver(1);
    s.session.stop();
    release = true;
    spin(100);
    EXPECT_EQ(delivered, 0);
    // Frames after stop are not even taken.
    s.source->deliver(2);
    spin(50);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(s.session.processedFrames(), 1);
}

TEST(CaptureSession, FramesFromAnotherThreadAndPreviewCoalesced) {
    Session s;
    int results = 0;
    int previews = 0;
    s.session.setProcessor([](const QImage&) -> std::any { return 0; },
                           [&](const std::any&) { ++results; });
    QObject::connect(&s.session, &CaptureSession::previewFrame, [&](const QImage&) { ++previews; });
    s.session.start();
    std::unique_ptr<QThread> thread(QThread::create([&] {
        for (int i = 0; i < 200; ++i)
            s.source->deliver(i % 255);
    }));
    thread->start();
    thread->wait();
    ASSERT_TRUE(waitUntil([&] { return results > 0 && previews > 0; }));
    spin(50);
    EXPECT_LE(previews, 200);
    EXPECT_EQ(s.session.processedFrames() + s.session.droppedFrames(), 200);
}

TEST(CaptureSession, WithoutASourceItIsNotSupportedAndNeverStarts) {
    CaptureSession session(nullptr);
    EXPECT_FALSE(session.isSupported());
    EXPECT_FALSE(session.start());
    EXPECT_FALSE(session.isRunning());
    EXPECT_FALSE(session.hasTorch());
    EXPECT_FALSE(session.setTorch(true));
}

TEST(CaptureSession, TorchStateIsReadFromTheSource) {
    Session s;
    EXPECT_TRUE(s.session.setTorch(true));
    EXPECT_TRUE(s.session.isTorchOn());
    s.source->refuseTorch = true;
    EXPECT_FALSE(s.session.setTorch(false));
    EXPECT_TRUE(s.session.isTorchOn());
}

TEST(CameraSource, PictureFolderPlaysPicturesInNameOrderAndSkipsWhatIsNotAPicture) {
    QTemporaryDir dir;
    const QList<QPair<QString, QColor>> pictures = {
        {"frame10.png", Qt::blue}, {"frame2.png", Qt::green}, {"frame1.png", Qt::red}};
    for (const auto& [name, colour] : pictures) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(dir.filePath(name)));
    }
    QFile notes(dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    QFile broken(dir.filePath("frame3.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a png");
    broken.close();

    auto source = CameraSource::makePictureFolder(dir.path(), 10, 10);
    ASSERT_TRUE(source->problem().isEmpty());
    QList<QRgb> order;
    QObject::connect(source.get(), &FrameSource::frameArrived, [&](const QImage& frame) {
        const QRgb c = frame.pixel(0, 0);
        if (order.isEmpty() || order.back() != c)
            order << c;
    });
    source->start();
    ASSERT_TRUE(waitUntil([&] { return order.size() >= 4; }));
    source->stop();
    EXPECT_EQ(order.mid(0, 4), (QList<QRgb>{QColor(Qt::red).rgb(), QColor(Qt::green).rgb(),
                                            QColor(Qt::blue).rgb(), QColor(Qt::red).rgb()}));

    QTemporaryDir empty;
    EXPECT_FALSE(CameraSource::makePictureFolder(empty.path())->problem().isEmpty());
}

TEST(CameraSource, TheEnvironmentSettingNamesTheSource) {
    QTemporaryDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.save(dir.filePath("a.png"));
    qputenv("VELUNOR_CAMERA_SOURCE", dir.path().toUtf8());
    auto fromFolder = CameraSource::makeDefault();
    EXPECT_EQ(CameraSource::permission(), CameraSource::Permission::Authorized);
    qputenv("VELUNOR_CAMERA_SOURCE", dir.filePath("missing").toUtf8());
    auto missing = CameraSource::makeDefault();
    qunsetenv("VELUNOR_CAMERA_SOURCE");
    ASSERT_TRUE(fromFolder);
    EXPECT_TRUE(fromFolder->problem().isEmpty());
    EXPECT_FALSE(missing);
}
