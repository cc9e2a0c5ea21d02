#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

// Where camera frames come from: the system camera, or a stand-in (a video file
// or a folder of pictures) for demonstrations and machines without a camera.
// A source emits `frameArrived` from any thread; CaptureSession takes it from there.
class FrameSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrameSource() override = default;

    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    virtual bool hasTorch() const { return false; }
    // False when the torch cannot be switched (none, or the device refused).
    virtual bool setTorch(bool on) {
        Q_UNUSED(on);
        return false;
    }
    virtual bool isTorchOn() const { return false; }

    // Why the source cannot deliver, when it cannot (empty otherwise).
    virtual QString problem() const { return {}; }

Q_SIGNALS:
    void frameArrived(const QImage& frame);
    // The source stopped delivering for good after it started (a video that cannot be
    // decoded, a camera unplugged), with a reason a person can read. Emitted on the
    // main thread.
    void failed(const QString& reason);
};

namespace CameraSource {

// The camera source setting: the environment variable VELUNOR_CAMERA_SOURCE, else
// the key "cameraSource" of the user's settings.json. A path to a video file or a
// folder of pictures; empty means the system camera.
QString setting();

// The source the setting names, else the default system camera; nullptr when
// there is neither (no camera on this machine, or the named path is unusable).
std::unique_ptr<FrameSource> makeDefault();

// A folder of pictures played in name order, each held for `holdMs`, looping;
// frames repeat at `frameIntervalMs` as a camera's would.
std::unique_ptr<FrameSource> makePictureFolder(const QString& folder, int holdMs = 1500,
                                               int frameIntervalMs = 66);
// A video file played in a loop (Qt Multimedia, GStreamer on Linux).
std::unique_ptr<FrameSource> makeVideoFile(const QString& path);
// The system's default camera, or nullptr when there is none.
std::unique_ptr<FrameSource> makeSystemCamera();

// Whether the machine has a camera at all (the setting aside).
bool hasSystemCamera();

enum class Permission { Authorized, NotDetermined, Denied, Restricted };
// Linux has no camera permission prompt: access is the device file's access. A
// camera whose device cannot be opened by this user reads as denied.
Permission permission();

} // namespace CameraSource
