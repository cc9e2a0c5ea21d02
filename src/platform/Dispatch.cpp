#include "Dispatch.h"

#include "HandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

namespace {

// Work for the main queue travels as an event: the receiver is handed the event's address by
// Qt, so it can take the work over before it reads anything the sending thread wrote.
class WorkEvent : public QEvent {
public:
    static QEvent::Type type() {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    explicit WorkEvent(std::function<void()> work) : QEvent(type()), work(std::move(work)) {}
    std::function<void()> work;
};

class MainQueue : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != WorkEvent::type())
            return QObject::event(event);
        HandOver::acquire(event);
        std::function<void()> work = std::move(static_cast<WorkEvent*>(event)->work);
        work();
        return true;
    }
};

// Lives on the GUI thread for as long as the process; made as the application starts (below).
// The application is passed in rather than looked up again: while it is being destroyed it
// stops answering `instance()`, yet still waits for the pool's workers, so one that found it a
// moment earlier may go on using it.
QObject* mainQueue(QCoreApplication* app) {
    static MainQueue* const queue = [app] {
        auto* created = new MainQueue;
        created->moveToThread(app->thread());
        return created;
    }();
    return queue;
}

// Made on the GUI thread as the application starts, so no worker has to.
void createMainQueue() {
    mainQueue(QCoreApplication::instance());
}
Q_COREAPP_STARTUP_FUNCTION(createMainQueue)

} // namespace

namespace Dispatch {

bool isMainThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void onMain(std::function<void()> work) {
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app)
        return;
    auto* event = new WorkEvent(std::move(work));
    HandOver::release(event);
    QCoreApplication::postEvent(mainQueue(app), event);
}

void onMainAfter(int milliseconds, std::function<void()> work) {
    onMain([milliseconds, work = std::move(work)]() mutable {
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(work));
    });
}

QThreadPool& globalPool() {
    // Never destroyed: workers may still be handing results back while statics go. The
    // application waits for it where it waits for Qt's own pool, before it stops answering.
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setObjectName(QStringLiteral("Dispatch global queue"));
        qAddPostRoutine([] { globalPool().waitForDone(); });
        return created;
    }();
    return *pool;
}

bool isPoolThread() {
    QThread* const current = QThread::currentThread();
    return globalPool().contains(current) || QThreadPool::globalInstance()->contains(current);
}

void onGlobal(std::function<void()> work) {
    globalPool().start(HandOver::carry(std::move(work)));
}

} // namespace Dispatch

struct DispatchGroup::State {
    std::mutex mutex;
    int count = 0;
    std::vector<std::function<void()>> waiting;
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count > 0 && --state_->count == 0)
            ready.swap(state_->waiting);
    }
    for (auto& work : ready)
        Dispatch::onMain(std::move(work));
}

void DispatchGroup::notify(std::function<void()> work) {
    std::lock_guard lock(state_->mutex);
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
    waitUntilAllDone();
}

void OperationQueue::add(std::function<void(const Token&)> work) {
    Token token = generation_;
    pool_.start(HandOver::carry([token, work = std::move(work), done = &pool_]() mutable {
        if (!token->load())
            work(token);
        work = nullptr; // what the work holds is let go before a waiter hears it is done
        HandOver::release(done);
    }));
}

void OperationQueue::cancelAll() {
    generation_->store(true);
    pool_.clear();
    generation_ = std::make_shared<std::atomic<bool>>(false);
}

void OperationQueue::waitUntilAllDone() {
    pool_.waitForDone();
    HandOver::acquire(&pool_);
}
