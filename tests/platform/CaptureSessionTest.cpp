/*
 * Checks the capture session and the camera sources behind it, with no real camera. The session
 * tests hand frames to CaptureSession by calling a scripted source directly and hold its worker
 * with an atomic flag, so which frame is processed, dropped or discarded does not depend on
 * timing. The source tests play picture folders and a generated AVI, and read back pixel colours
 * to tell which picture arrived. Results come back through the main thread's event loop, so a test
 * has to spin or wait before it looks at them.
 */
#include "platform/CaptureSession.h"
#include "platform/Dispatch.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

// GStreamer's player opens a PulseAudio context that libpulse never frees when no sound
// server answers; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its C name and drops leaks whose stack matches the
    // pattern, here any frame inside libpulse.
    return "leak:libpulse.so\n";
}

namespace {

// A camera that delivers frames when told, from a thread of the test's choosing.
class ManualSource final : public FrameSource {
public:
    bool start() override { return running_ = true; }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    bool hasTorch() const override { return true; }
    bool setTorch(bool on) override {
        // A refusal leaves torch_ untouched, so isTorchOn() keeps telling the real state after a
        // failed switch.
        if (refuseTorch)
            return false;
        torch_ = on;
        return true;
    }
    bool isTorchOn() const override { return torch_; }
    // Emits on the caller's thread without looking at running_, so a test can also push frames
    // after stop(). The tag travels in the red channel of an uncompressed image and comes back
    // exactly through qRed: deliver(42) is read as 42.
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

// The session owns the source; the raw pointer is only for driving it and must not be deleted.
// Member order matters: source has to be initialised before session, which wraps it.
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
            // Holds the worker inside the first frame until the test lets go, so all twenty
            // deliveries meet a busy worker.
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
    // Gives a wrongly queued second result time to arrive before the list is compared.
    spin(50);
    // The first frame occupied the worker; the nineteen that came while it ran were dropped.
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(s.session.droppedFrames(), 19);
    EXPECT_TRUE(onMain);

    // The first result is already in, so the worker must be free again: a frame is taken now, not
    // counted as busy for ever.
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
    // The processor is still blocked here and is released only on the next line, so a stop() that
    // waited for the worker would hang the test.
    s.session.stop();
    release = true;
    spin(100);
    EXPECT_EQ(delivered, 0);
    // Frames after stop are not even taken.
    s.source->deliver(2);
    spin(50);
    EXPECT_EQ(delivered, 0);
    // The first frame counts as processed although its result was discarded; the one sent after
    // stop does not count.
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
    // wait() runs no event loop, so results bound for the main thread can arrive only in the
    // waitUntil below.
    thread->wait();
    ASSERT_TRUE(waitUntil([&] { return results > 0 && previews > 0; }));
    spin(50);
    EXPECT_LE(previews, 200);
    // How the frames split depends on scheduling, but each one must be counted exactly once, as
    // processed or as dropped.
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
    // The session must pass on the refusal and keep reporting the torch as lit; one that
    // remembered the last request would answer false below.
    EXPECT_FALSE(s.session.setTorch(false));
    EXPECT_TRUE(s.session.isTorchOn());
}

TEST(CameraSource, PictureFolderPlaysPicturesInNameOrderAndSkipsWhatIsNotAPicture) {
    QTemporaryDir dir;
    // Saved out of order on purpose. Numbers in names must compare as numbers: plain text order
    // would put frame10 before frame2 and give red, blue, green.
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
    // Has a picture's extension but does not decode, so it can only be skipped on its content,
    // unlike notes.txt.
    QFile broken(dir.filePath("frame3.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a png");
    broken.close();

    auto source = CameraSource::makePictureFolder(dir.path(), 10, 10);
    ASSERT_TRUE(source->problem().isEmpty());
    QList<QRgb> order;
    QObject::connect(source.get(), &FrameSource::frameArrived, [&](const QImage& frame) {
        const QRgb c = frame.pixel(0, 0);
        // Repeats of one picture collapse into one entry, so the list records changes of colour. A
        // fourth entry, red again, shows the folder starting over.
        if (order.isEmpty() || order.back() != c)
            order << c;
    });
    source->start();
    ASSERT_TRUE(waitUntil([&] { return order.size() >= 4; }));
    source->stop();
    EXPECT_EQ(order.mid(0, 4), (QList<QRgb>{QColor(Qt::red).rgb(), QColor(Qt::green).rgb(),
                                            QColor(Qt::blue).rgb(), QColor(Qt::red).rgb()}));

    QTemporaryDir empty;
    // An empty folder still yields a source object, with the reason in problem(), whereas a
    // missing path gives null from makeDefault().
    EXPECT_FALSE(CameraSource::makePictureFolder(empty.path())->problem().isEmpty());
}

TEST(CameraSource, PictureFolderDecodesOffTheMainThreadAndHandsFramesToIt) {
    QTemporaryDir dir;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("photo.png")));

    auto source = CameraSource::makePictureFolder(dir.path(), 10, 10);
    QStringList events;
    QList<QThread*> threads;
    QObject::connect(source.get(), &FrameSource::frameArrived, [&](const QImage& frame) {
        events << QStringLiteral("frame");
        threads << QThread::currentThread();
        EXPECT_EQ(frame.size(), QSize(64, 48));
    });
    // Posted before the start: a picture decoded inside start() on the main thread would
    // arrive before it; one decoded on the pool is handed over behind it.
    Dispatch::onMain([&] { events << QStringLiteral("queued"); });
    source->start();
    // No events have run since start(), so even the posted entry must still be waiting.
    EXPECT_TRUE(events.isEmpty()) << "the picture was decoded on the main thread";
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 3; }));
    source->stop();
    EXPECT_EQ(events.first(), QStringLiteral("queued"));
    for (QThread* thread : threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());

    // Gone while a picture is being decoded: the picture is dropped, nothing else happens.
    auto gone = CameraSource::makePictureFolder(dir.path(), 10, 10);
    gone->start();
    gone.reset();
    // Once the pool is idle the decode has finished; the event pass after it then runs any
    // hand-over still queued for the destroyed source.
    ASSERT_TRUE(waitUntil([] { return Dispatch::globalPool().activeThreadCount() == 0; }));
    QCoreApplication::processEvents();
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
    // Cleared before the assertions, so that a failing one cannot leave the setting to later
    // tests.
    qunsetenv("VELUNOR_CAMERA_SOURCE");
    ASSERT_TRUE(fromFolder);
    EXPECT_TRUE(fromFolder->problem().isEmpty());
    EXPECT_FALSE(missing);
}

namespace {

// A Motion-JPEG AVI of the given frames, the simplest video GStreamer plays.
QByteArray motionJpeg(const QList<QImage>& pictures, int fps) {
    // Copies the bytes as they lie in memory; AVI is little-endian, so the host must be too.
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    auto chunk = [&](const char* id, const QByteArray& data) {
        // The size field leaves out the padding that keeps chunks on even offsets: 5 bytes of data
        // are recorded as 5 but take 8 + 5 + 1 = 14.
        return QByteArray(id, 4) + u32(quint32(data.size())) + data +
               (data.size() % 2 ? QByteArray(1, 0) : QByteArray());
    };
    auto list = [&](const char* kind, const QByteArray& data) {
        return QByteArray("LIST") + u32(quint32(data.size() + 4)) + QByteArray(kind, 4) + data;
    };
    QList<QByteArray> jpegs;
    for (const QImage& p : pictures) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        p.save(&buffer, "JPEG", 90);
        jpegs << jpeg;
    }
    // The headers take their size from the first picture, so the list must not be empty and all
    // pictures should share that size.
    const quint32 w = quint32(pictures.first().width()), h = quint32(pictures.first().height());
    const quint32 n = quint32(jpegs.size());
    QByteArray avih;
    // The first field is microseconds per frame: 10 fps gives 100000, and fps must not be zero.
    for (quint32 v : {quint32(1000000 / fps), 0u, 0u, 0x10u, n, 0u, 1u, 0u, w, h, 0u, 0u, 0u, 0u})
        avih += u32(v);
    QByteArray strh = QByteArray("vidsMJPG") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) +
                      u32(quint32(fps)) + u32(0) + u32(n) + u32(0) + u32(0xFFFFFFFF) + u32(0) +
                      u16(0) + u16(0) + u16(quint16(w)) + u16(quint16(h));
    QByteArray strf = u32(40) + u32(w) + u32(h) + u16(1) + u16(24) + QByteArray("MJPG") +
                      u32(w * h * 3) + u32(0) + u32(0) + u32(0) + u32(0);
    QByteArray movi, index;
    // Index offsets count from the "movi" tag, so the first chunk sits at 4. After a JPEG of 101
    // bytes, whose chunk takes 110, the next is at 114.
    quint32 offset = 4;
    for (const QByteArray& jpeg : jpegs) {
        const QByteArray c = chunk("00dc", jpeg);
        index += QByteArray("00dc") + u32(0x10) + u32(offset) + u32(quint32(jpeg.size()));
        movi += c;
        offset += quint32(c.size());
    }
    const QByteArray body =
        QByteArray("AVI ") +
        list("hdrl",
             chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf))) +
        list("movi", movi) + chunk("idx1", index);
    return QByteArray("RIFF") + u32(quint32(body.size())) + body;
}

} // namespace

TEST(CameraSource, AVideoFilePlaysAsTheCameraThroughTheSession) {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(40, 160, 90));
    QTemporaryDir dir;
    const QString path = dir.filePath("camera.avi");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Ten frames at 10 fps last one second; the twelve results awaited below cannot come from a
    // single pass.
    file.write(motionJpeg(QList<QImage>(10, picture), 10));
    file.close();

    qputenv("VELUNOR_CAMERA_SOURCE", path.toUtf8());
    auto session = CaptureSession::makeDefault();
    qunsetenv("VELUNOR_CAMERA_SOURCE");
    ASSERT_TRUE(session->isSupported());
    QList<QRgb> seen;
    session->setProcessor([](const QImage& frame) -> std::any { return frame.pixel(160, 120); },
                          [&](const std::any& colour) { seen << std::any_cast<QRgb>(colour); });
    ASSERT_TRUE(session->start());
    // Played past its end: the video loops, so frames keep coming.
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 12; }, 15000)) << seen.size();
    session->stop();
    for (QRgb c : seen) {
        // JPEG and the colour conversion in playback are lossy, so the colour is matched within 12
        // steps: red may be 28 to 52.
        EXPECT_NEAR(qRed(c), 40, 12);
        EXPECT_NEAR(qGreen(c), 160, 12);
    }
}
