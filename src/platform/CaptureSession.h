#pragma once

#include "CameraSource.h"

#include <QImage>
#include <QObject>
#include <any>
#include <functional>
#include <memory>

class QThreadPool;

// A running camera: frames from a FrameSource go to one worker thread, where the
// frame processor runs (a code detector, a page finder). While the worker is busy
// newer frames are dropped, so no queue grows and the newest picture is the one
// looked at; results and preview frames arrive on the main thread, and only
// while the session runs.
class CaptureSession : public QObject {
    Q_OBJECT
public:
    // Runs on the worker thread; must not touch widgets.
    using Processor = std::function<std::any(const QImage& frame)>;
    // Runs on the main thread with what the processor answered.
    using ResultHandler = std::function<void(const std::any& result)>;

    // `source` may be null: the session then is not supported and never starts.
    explicit CaptureSession(std::unique_ptr<FrameSource> source, QObject* parent = nullptr);
    // The camera source setting's source, or the system camera.
    static std::unique_ptr<CaptureSession> makeDefault(QObject* parent = nullptr);
    ~CaptureSession() override;

    bool isSupported() const;
    void setProcessor(Processor processor, ResultHandler onResult);

    bool start();
    void stop();
    bool isRunning() const;

    bool hasTorch() const;
    bool setTorch(bool on);
    bool isTorchOn() const;

    FrameSource* source() const { return source_.get(); }
    // Frames taken by the worker and frames dropped because it was busy.
    int processedFrames() const;
    int droppedFrames() const;

Q_SIGNALS:
    // The newest frame for a preview, coalesced: at most one waits for the main thread.
    void previewFrame(const QImage& frame);
    // The source failed after it started (see FrameSource::failed).
    void sourceFailed(const QString& reason);

private:
    struct Shared;
    void take(const QImage& frame);

    std::unique_ptr<FrameSource> source_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QThreadPool> worker_;
    ResultHandler resultHandler_;
};
