#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Dispatch {

// `work(item)` for every item, side by side on the global thread pool; the results come back
// in the items' order. The calling thread takes items too, so the call finishes even when no
// pool thread is free (called from one of them, say). Unlike QtConcurrent, every hand-over
// between the threads is one ThreadSanitizer can see.
template <class Results, class Items, class Work>
Results mapped(const Items& items, const Work& work);

namespace Detail {
struct MapState {
    explicit MapState(int count) : count(count), remaining(count) {}
    const int count;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    int remaining;
    // Takes items until none is left; `run` is called only for items taken.
    void drain(const std::function<void(int)>& run) {
        for (int i = next++; i < count; i = next++) {
            run(i);
            std::lock_guard lock(mutex);
            if (--remaining == 0)
                allDone.notify_all();
        }
    }
};
void startHelpers(const std::shared_ptr<MapState>& state, const std::function<void(int)>& run);
} // namespace Detail

template <class Results, class Items, class Work>
Results mapped(const Items& items, const Work& work) {
    using Result = typename Results::value_type;
    const int count = int(std::size(items));
    std::vector<std::optional<Result>> made(size_t(std::max(count, 0)));
    // Helpers that start late find no item left and never touch these references.
    const std::function<void(int)> run = [&](int i) { made[size_t(i)].emplace(work(items[i])); };
    auto state = std::make_shared<Detail::MapState>(count);
    Detail::startHelpers(state, run);
    state->drain(run);
    {
        std::unique_lock lock(state->mutex);
        state->allDone.wait(lock, [&] { return state->remaining == 0; });
    }
    Results results;
    results.reserve(count);
    for (std::optional<Result>& result : made)
        results.push_back(std::move(*result));
    return results;
}

} // namespace Dispatch
