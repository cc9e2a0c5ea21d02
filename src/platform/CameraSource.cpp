/*
 * Turns the system camera, a looping video or a set of pictures into one stream of QImage frames.
 * makeDefault picks the source from the setting, and the caller then starts and stops it. Camera
 * and video frames pass through a QVideoSink and forwardFrames, while pictures are decoded on a
 * pool thread and repeated by a timer. A source that cannot deliver says why through problem();
 * camera and video also emit failed for errors that come after the start.
 */
#include "CameraSource.h"

#include "AppInfo.h"
#include "Dispatch.h"
#include "Log.h"
#include "PictureBytes.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <unistd.h>

namespace {

// Camera frames come as video frames; everything after works on QImage.
void forwardFrames(QVideoSink* sink, FrameSource* source) {
    // The direct connection runs the conversion on the thread the sink signals from. A queued one
    // would let full-size frames pile up behind a slow receiver.
    QObject::connect(
        sink, &QVideoSink::videoFrameChanged, source,
        [source](const QVideoFrame& frame) {
            if (!frame.isValid())
                return;
            // toImage() gives a null image when the frame cannot be mapped or converted; such a
            // frame is skipped.
            const QImage image = frame.toImage();
            if (!image.isNull())
                Q_EMIT source->frameArrived(image);
        },
        Qt::DirectConnection);
}

class SystemCamera final : public FrameSource {
public:
    // The capture session joins camera and sink, so it has to be set up before start() for frames
    // to reach forwardFrames.
    explicit SystemCamera(const QCameraDevice& device) : camera_(device) {
        capture_.setCamera(&camera_);
        capture_.setVideoSink(&sink_);
        forwardFrames(&sink_, this);
        QObject::connect(&camera_, &QCamera::errorOccurred, this,
                         [this](QCamera::Error, const QString& text) {
                             // Only an error that interrupts an active camera is emitted as
                             // failed; one raised during start() is just stored, and start() then
                             // answers false. This must be worked out before error_ is overwritten
                             // on the next line.
                             const bool started = error_.isEmpty() && camera_.isActive();
                             error_ = text;
                             if (started)
                                 Q_EMIT failed(QStringLiteral("The camera stopped: ") + text);
                         });
    }
    ~SystemCamera() override { camera_.stop(); }

    bool start() override {
        camera_.start();
        // Covers errors raised within camera_.start(); later ones come through errorOccurred.
        return error_.isEmpty();
    }
    void stop() override { camera_.stop(); }
    bool isRunning() const override { return camera_.isActive(); }
    bool hasTorch() const override { return camera_.isTorchModeSupported(QCamera::TorchOn); }
    bool setTorch(bool on) override {
        if (!hasTorch())
            return false;
        camera_.setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
        // The mode is read back because the device may not take it, so the answer is what the
        // camera reports and not what was asked.
        return camera_.torchMode() == (on ? QCamera::TorchOn : QCamera::TorchOff);
    }
    bool isTorchOn() const override { return camera_.torchMode() != QCamera::TorchOff; }
    QString problem() const override { return error_; }

private:
    QCamera camera_;
    QMediaCaptureSession capture_;
    QVideoSink sink_;
    QString error_;
};

class VideoFile final : public FrameSource {
public:
    // Loading is asynchronous: a file that cannot be decoded is noticed through errorOccurred, not
    // here or in start().
    explicit VideoFile(const QString& path) {
        player_.setVideoSink(&sink_);
        player_.setLoops(QMediaPlayer::Infinite);
        player_.setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        forwardFrames(&sink_, this);
        QObject::connect(&player_, &QMediaPlayer::errorOccurred, this,
                         [this, path](QMediaPlayer::Error, const QString& text) {
                             // Only the first error is emitted, though each is logged. An empty
                             // text is stored as "unknown error", so a non-empty error_ also marks
                             // that a failure was reported.
                             const bool first = error_.isEmpty();
                             error_ = text.isEmpty() ? QStringLiteral("unknown error") : text;
                             Log::line(QStringLiteral("Camera source could not be played:"), text);
                             // The message adds its own full stop after the reason, so "Cannot
                             // open file." loses its dot first.
                             QString why = error_;
                             while (why.endsWith(QLatin1Char('.')))
                                 why.chop(1);
                             if (first)
                                 Q_EMIT failed(
                                     QStringLiteral("The video “%1” cannot be shown as the "
                                                    "camera picture: %2. It may use a format "
                                                    "this computer cannot decode.")
                                         .arg(QFileInfo(path).fileName(), why));
                         });
    }
    bool start() override {
        // running_ records what was asked for, not the player's state, so it stays true while the
        // file loads and after an error until stop() is called.
        running_ = true;
        player_.play();
        return true;
    }
    void stop() override {
        running_ = false;
        // Pausing keeps the position, so the next start() goes on from there.
        player_.pause();
    }
    bool isRunning() const override { return running_; }
    QString problem() const override { return error_; }

private:
    QMediaPlayer player_;
    QVideoSink sink_;
    QString error_;
    bool running_ = false;
};

// Pictures are decoded on the thread pool: a 33 MP photo takes half a second, which the
// window must not wait for. Each decoded picture is handed to the main thread, where it is
// repeated at the frame interval until the next one is due and decoded.
class PictureFolder final : public FrameSource {
public:
    // The hold time becomes a count of timer ticks, rounded down: 1500 ms at 66 ms gives 22. Both
    // max calls matter: the inner one prevents division by zero, the outer one keeps the count at
    // 1 or more for the modulo in tick().
    PictureFolder(QStringList files, int holdMs, int frameIntervalMs)
        : files_(std::move(files)),
          framesPerPicture_(std::max(1, holdMs / std::max(1, frameIntervalMs))) {
        timer_.setInterval(frameIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }
    bool start() override {
        timer_.start();
        // Ticking at once begins the first decode, or shows the picture already held after a stop,
        // without waiting an interval.
        tick();
        return true;
    }
    void stop() override { timer_.stop(); }
    bool isRunning() const override { return timer_.isActive(); }
    QString problem() const override {
        return files_.isEmpty() ? QStringLiteral("the folder holds no pictures") : QString();
    }

private:
    void tick() {
        if (files_.isEmpty())
            return;
        // With 22 ticks a picture, decoded() sets shown_ to 1 and the next decode begins when it
        // reaches 22. The old picture repeats until the new one arrives. While there is no picture
        // yet, each tick tries again unless a decode is under way.
        if ((shown_ % framesPerPicture_ == 0 || current_.isNull()) && !decoding_)
            decodeNext();
        ++shown_;
        if (!current_.isNull())
            Q_EMIT frameArrived(current_);
    }

    // One decode at a time, so pictures come in name order however slow each is.
    void decodeNext() {
        decoding_ = true;
        // The folder may be destroyed during a decode, so the worker gets copies of the list and
        // index and touches no member. The pointer is tested only back on the main thread.
        QPointer<PictureFolder> self(this);
        Dispatch::onGlobal([self, files = files_, from = index_] {
            int next = from;
            // At most one round through the list, so a folder of unreadable files ends with a null
            // picture. With three files, starting at 1 and file 1 unreadable, file 2 is shown and
            // next wraps to 0.
            QImage picture;
            // Unreadable files are passed over, as a camera passes over a bad frame.
            for (int tries = 0; tries < files.size() && picture.isNull(); ++tries) {
                const auto bytes = PictureBytes::readFile(files.at(next));
                next = (next + 1) % files.size();
                PictureBytes::Reader mended(bytes.value_or(QByteArray()));
                QImageReader& reader = mended.reader;
                // Turns the picture as its orientation tag says, since phone photos are often
                // stored sideways.
                reader.setAutoTransform(true);
                picture = reader.read();
            }
            Dispatch::onMain([self, picture = std::move(picture), next] {
                if (self)
                    self->decoded(picture, next);
            });
        });
    }

    void decoded(const QImage& picture, int next) {
        // Cleared even when nothing could be read; otherwise tick() would never start another
        // decode. The picture shown before then stays.
        decoding_ = false;
        index_ = next;
        if (picture.isNull())
            return;
        current_ = picture;
        // The picture is held from when it is shown.
        shown_ = 1;
        // A picture that arrives after stop() is kept but not emitted; the next start() shows it.
        if (timer_.isActive())
            Q_EMIT frameArrived(current_);
    }

    QStringList files_;
    int framesPerPicture_;
    QTimer timer_;
    QImage current_;
    bool decoding_ = false;
    int index_ = 0;
    int shown_ = 0;
};

// Goes by the suffix alone, in any case: "a.JPG" matches the format "jpg". The content is not
// looked at.
bool isPictureName(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        if (suffix == QString::fromLatin1(format))
            return true;
    return false;
}

// Name order with numbers by value ("frame2" before "frame10"), as file managers sort.
bool namesInOrder(const QString& a, const QString& b) {
    // Runs of digits are compared as text, first by length and then digit by digit, so a number of
    // any length cannot overflow. For "frame2" and "frame10" the runs "2" and "10" differ in
    // length, and the shorter comes first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            auto digits = [](const QString& s, qsizetype from, qsizetype to) {
                // Stops before the last digit, so "000" becomes "0" and not an empty run.
                while (from + 1 < to && s[from] == QLatin1Char('0'))
                    ++from; // leading zeros do not change a number
                return s.mid(from, to - from);
            };
            const QString ta = digits(a, i, ei), tb = digits(b, j, ej);
            if (ta.size() != tb.size())
                return ta.size() < tb.size();
            if (ta != tb)
                return ta < tb;
            // Equal numbers are skipped whole even when their zeros differ, so "a07" and "a7"
            // count as equal and may come in either order.
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out: the one with less left comes first, so "a" precedes "a1".
    return a.size() - i < b.size() - j;
}

} // namespace

namespace CameraSource {

QString setting() {
    const QString fromEnvironment = qEnvironmentVariable("VELUNOR_CAMERA_SOURCE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return AppInfo::value("cameraSource");
}

// A missing or empty folder still gives a source, whose problem() then says it holds no pictures.
std::unique_ptr<FrameSource> makePictureFolder(const QString& folder, int holdMs,
                                               int frameIntervalMs) {
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Readable))
        if (isPictureName(name))
            files << dir.filePath(name);
    std::sort(files.begin(), files.end(), namesInOrder);
    return std::make_unique<PictureFolder>(files, holdMs, frameIntervalMs);
}

std::unique_ptr<FrameSource> makeVideoFile(const QString& path) {
    return std::make_unique<VideoFile>(path);
}

bool hasSystemCamera() {
    return !QMediaDevices::videoInputs().isEmpty();
}

std::unique_ptr<FrameSource> makeSystemCamera() {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return nullptr;
    return std::make_unique<SystemCamera>(device);
}

// A named path that is unusable gives nullptr and does not fall back to the system camera.
std::unique_ptr<FrameSource> makeDefault() {
    const QString named = setting();
    if (named.isEmpty())
        return makeSystemCamera();
    const QFileInfo info(named);
    if (info.isDir())
        return makePictureFolder(named);
    if (info.isFile() && info.isReadable()) {
        // A single picture plays as a folder of one. Other readable files go to the player, which
        // reports later if it cannot decode them.
        if (isPictureName(named))
            return std::make_unique<PictureFolder>(QStringList{info.absoluteFilePath()}, 1500, 66);
        return makeVideoFile(named);
    }
    Log::line(QStringLiteral("Camera source not found:"), named);
    return nullptr;
}

Permission permission() {
    // A stand-in source needs no device.
    if (!setting().isEmpty())
        return Permission::Authorized;
    const QDir dev(QStringLiteral("/dev"));
    // Device nodes are not regular files, so QDir lists them only with the System filter.
    const QStringList devices = dev.entryList({QStringLiteral("video*")}, QDir::System);
    // No device is not a refusal: the missing camera shows when makeSystemCamera returns nullptr.
    if (devices.isEmpty())
        return Permission::Authorized;
    // One device this user can both read and write is enough.
    for (const QString& name : devices)
        if (::access(dev.filePath(name).toLocal8Bit().constData(), R_OK | W_OK) == 0)
            return Permission::Authorized;
    return Permission::Denied;
}

} // namespace CameraSource
