#include "Dispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace Dispatch {

bool isMainThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void onMain(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void onMainAfter(int milliseconds, std::function<void()> work) {
    onMain([milliseconds, work = std::move(work)]() mutable {
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(work));
    });
}

void onGlobal(std::function<void()> work) {
    QThreadPool::globalInstance()->start(std::move(work));
}

} // namespace Dispatch

struct DispatchGroup::State {
    QMutex mutex;
    int count = 0;
    std::vector<std::function<void()>> waiting;
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() {
    QMutexLocker lock(&state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() {
    std::vector<std::function<void()>> ready;
    {
        QMutexLocker lock(&state_->mutex);
        if (state_->count > 0 && --state_->count == 0)
            ready.swap(state_->waiting);
    }
    for (auto& work : ready)
        Dispatch::onMain(std::move(work));
}

void DispatchGroup::notify(std::function<void()> work) {
    QMutexLocker lock(&state_->mutex);
    if (state_->count == 0)
        Dispatch::onMain(std::move(work));
    else
        state_->waiting.push_back(std::move(work));
}

OperationQueue::OperationQueue(int maxConcurrent)
    : generation_(std::make_shared<std::atomic<bool>>(false)) {
    pool_.setMaxThreadCount(std::max(1, maxConcurrent));
}

OperationQueue::~OperationQueue() {
    cancelAll();
    pool_.waitForDone();
}

void OperationQueue::add(std::function<void(const Token&)> work) {
    Token token = generation_;
    pool_.start([token, work = std::move(work)] {
        if (!token->load())
            work(token);
    });
}

void OperationQueue::cancelAll() {
    generation_->store(true);
    pool_.clear();
    generation_ = std::make_shared<std::atomic<bool>>(false);
}

void OperationQueue::waitUntilAllDone() { pool_.waitForDone(); }
