#pragma once

#include <QThreadPool>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

// The main queue is the GUI thread; the global queue is the app's own pool of worker threads.
// It is not Qt's global pool on purpose: Qt splits its own image work (smooth scaling,
// conversions) over that pool and the GUI thread waits for the pieces, so a page drawing or a
// filter that held its threads would freeze the window on a machine of two cores.
namespace Dispatch {

void onMain(std::function<void()> work);
void onMainAfter(int milliseconds, std::function<void()> work);
void onGlobal(std::function<void()> work);
bool isMainThread();
// The pool `onGlobal` runs on; the application waits for it as it ends.
QThreadPool& globalPool();
// Whether the calling thread is a worker of that pool or of Qt's: such a thread does its
// share itself instead of waiting for the pool, which could deadlock it.
bool isPoolThread();

} // namespace Dispatch

// Counts outstanding pieces of work; `notify` runs on the main queue once all have left.
class DispatchGroup {
public:
    DispatchGroup();
    void enter();
    void leave();
    void notify(std::function<void()> work);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A bounded queue of background work. Cancelling drops what has not started;
// running work sees `isCancelled()` through the token it is given.
class OperationQueue {
public:
    using Token = std::shared_ptr<const std::atomic<bool>>;
    explicit OperationQueue(int maxConcurrent = 4);
    ~OperationQueue();
    void add(std::function<void(const Token& cancelled)> work);
    void cancelAll();
    void waitUntilAllDone();

private:
    QThreadPool pool_;
    std::shared_ptr<std::atomic<bool>> generation_;
};

// A thread-safe cache that keeps at most `countLimit` entries, evicting the oldest.
template <class Key, class Value> class MemoryCache {
public:
    explicit MemoryCache(int countLimit = 100) : limit_(countLimit) {}

    void setCountLimit(int limit) {
        std::lock_guard lock(mutex_);
        limit_ = limit;
        trim();
    }
    void insert(const Key& key, Value value) {
        std::lock_guard lock(mutex_);
        remove_locked(key);
        order_.push_back(key);
        entries_.emplace(key, Entry{std::move(value), std::prev(order_.end())});
        trim();
    }
    std::optional<Value> object(const Key& key) const {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end())
            return std::nullopt;
        return it->second.value;
    }
    void remove(const Key& key) {
        std::lock_guard lock(mutex_);
        remove_locked(key);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        order_.clear();
    }
    int count() const {
        std::lock_guard lock(mutex_);
        return int(entries_.size());
    }

private:
    struct Entry {
        Value value;
        typename std::list<Key>::iterator position;
    };
    void remove_locked(const Key& key) {
        auto it = entries_.find(key);
        if (it == entries_.end())
            return;
        order_.erase(it->second.position);
        entries_.erase(it);
    }
    void trim() {
        while (limit_ > 0 && int(entries_.size()) > limit_) {
            entries_.erase(order_.front());
            order_.pop_front();
        }
    }
    // A standard mutex rather than a QMutex: ThreadSanitizer cannot see a QMutex that had to wait
    // inside Qt, and would report the entries' hand-over between threads as a race.
    mutable std::mutex mutex_;
    int limit_;
    std::list<Key> order_;
    std::unordered_map<Key, Entry> entries_;
};
