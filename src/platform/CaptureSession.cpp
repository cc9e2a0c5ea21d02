/*
 * Passes each frame from the source along two paths: a preview for the main thread and, when a
 * processor is set, one frame at a time to a single worker. take() runs on the source's thread,
 * and both paths return to the main thread through Dispatch. The state they share lives in Shared,
 * which each queued task keeps alive. Each task checks that the session still exists and runs
 * before it delivers.
 */
#include "CaptureSession.h"

#include "Dispatch.h"
#include "HandOver.h"

#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <mutex>

// State the worker and the queued hand-overs share with the session; it outlives
// the session when a hand-over is still on its way.
struct CaptureSession::Shared {
    std::atomic<bool> busy{false};
    std::atomic<bool> running{false};
    // Raised by every stop, so a result computed before it is not delivered after it.
    std::atomic<int> generation{0};
    std::atomic<int> processed{0};
    std::atomic<int> dropped{0};
    // Guards the three fields below; the atomics above are used without it.
    std::mutex mutex;
    Processor processor;
    QImage pendingPreview;
    bool previewQueued = false;
};

CaptureSession::CaptureSession(std::unique_ptr<FrameSource> source, QObject* parent)
    : QObject(parent), source_(std::move(source)), shared_(std::make_shared<Shared>()),
      worker_(std::make_unique<QThreadPool>()) {
    worker_->setMaxThreadCount(1);
    // Direct, so take() can drop or replace frames at once instead of having them queue for this
    // object's thread.
    if (source_)
        connect(
            source_.get(), &FrameSource::frameArrived, this,
            [this](const QImage& frame) { take(frame); }, Qt::DirectConnection);
    if (source_)
        connect(source_.get(), &FrameSource::failed, this, &CaptureSession::sourceFailed);
}

std::unique_ptr<CaptureSession> CaptureSession::makeDefault(QObject* parent) {
    return std::make_unique<CaptureSession>(CameraSource::makeDefault(), parent);
}

CaptureSession::~CaptureSession() {
    // Order matters: stop the source, cut its signals so that no new take() begins, then wait for
    // the processor still at work. Hand-overs already queued find their QPointer null.
    stop();
    if (source_)
        disconnect(source_.get(), nullptr, this, nullptr);
    worker_->waitForDone();
}

bool CaptureSession::isSupported() const {
    return source_ && source_->problem().isEmpty();
}

void CaptureSession::setProcessor(Processor processor, ResultHandler onResult) {
    std::lock_guard lock(shared_->mutex);
    shared_->processor = std::move(processor);
    resultHandler_ = std::move(onResult);
}

bool CaptureSession::start() {
    if (!isSupported())
        return false;
    if (shared_->running)
        return true;
    // Raised before the source starts, because a source may emit from within start() and take()
    // ignores frames while this is false.
    shared_->running = true;
    if (!source_->isRunning() && !source_->start()) {
        shared_->running = false;
        return false;
    }
    return true;
}

void CaptureSession::stop() {
    // The exchange makes a second stop do nothing. Frames that arrive while the source is stopping
    // are already refused.
    if (!shared_->running.exchange(false))
        return;
    ++shared_->generation;
    if (source_)
        source_->stop();
}

bool CaptureSession::isRunning() const {
    return shared_->running;
}

bool CaptureSession::hasTorch() const {
    return source_ && source_->hasTorch();
}
bool CaptureSession::setTorch(bool on) {
    return source_ && source_->setTorch(on);
}
bool CaptureSession::isTorchOn() const {
    return source_ && source_->isTorchOn();
}

int CaptureSession::processedFrames() const {
    return shared_->processed;
}
int CaptureSession::droppedFrames() const {
    return shared_->dropped;
}

// Runs on whatever thread the source delivers on.
void CaptureSession::take(const QImage& frame) {
    const std::shared_ptr<Shared> shared = shared_;
    if (!shared->running || frame.isNull())
        return;
    QPointer<CaptureSession> self(this);
    {
        std::lock_guard lock(shared->mutex);
        // A newer frame replaces the one waiting: if three arrive before the main thread is free,
        // only the third is shown.
        shared->pendingPreview = frame;
        if (!shared->previewQueued) {
            shared->previewQueued = true;
            Dispatch::onMain([self, shared] {
                QImage newest;
                {
                    std::lock_guard lock(shared->mutex);
                    // Cleared under the same lock that takes the picture, so a frame arriving just
                    // after queues its own hand-over.
                    shared->previewQueued = false;
                    newest = std::move(shared->pendingPreview);
                    shared->pendingPreview = QImage();
                }
                // Emitted with the lock released, so a slot may call setProcessor without
                // deadlock.
                if (self && shared->running && !newest.isNull())
                    Q_EMIT self->previewFrame(newest);
            });
        }
        if (!shared->processor)
            return;
    }
    // Tests and claims the worker in one step, so two frames cannot both get it.
    if (shared->busy.exchange(true)) {
        ++shared->dropped;
        return;
    }
    ++shared->processed;
    // Running alone cannot tell a restart: a frame taken at generation 0 finds running true again
    // after stop() and start(), but the generation is now 1, and its result is dropped.
    const int generation = shared->generation;
    worker_->start(HandOver::carry([self, shared, frame, generation] {
        // Copied under the lock but called outside it, so previews and setProcessor do not wait
        // for a slow frame.
        Processor processor;
        {
            std::lock_guard lock(shared->mutex);
            processor = shared->processor;
        }
        std::any result = processor ? processor(frame) : std::any();
        Dispatch::onMain([self, shared, generation, result = std::move(result)] {
            // The worker is free only once its result is handed over, so a slow main
            // thread cannot collect a backlog of results either.
            shared->busy = false;
            if (!self || !shared->running || shared->generation != generation)
                return;
            // The copy keeps the handler alive if it replaces itself through setProcessor.
            ResultHandler handler = self->resultHandler_;
            if (handler)
                handler(result);
        });
    }));
}
