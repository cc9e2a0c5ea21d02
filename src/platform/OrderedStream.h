#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Dispatch {

// `make(i)` for i in 0..count-1 on `workers` threads of its own, each result handed to
// `deliver(i, result)` on the calling thread in order, as soon as it and every earlier one
// are done. At most `window` results exist at once (made and not yet delivered), so the
// memory held is bounded by the window, not by the count. A `deliver` answering false stops
// the work: nothing more is started and the call returns false once the threads end.
template <class Result>
bool streamed(int count, int workers, int window, const std::function<Result(int)>& make,
              const std::function<bool(int, Result&&)>& deliver) {
    workers = std::max(1, std::min(workers, count));
    window = std::max(window, workers);
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Result> done;
    int next = 0;      // the next index to start
    int delivered = 0; // the next index to deliver
    bool stop = false;

    auto work = [&] {
        while (true) {
            int i;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock,
                             [&] { return stop || next >= count || next < delivered + window; });
                if (stop || next >= count)
                    return;
                i = next++;
            }
            Result made = make(i);
            {
                std::lock_guard lock(mutex);
                done.emplace(i, std::move(made));
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers));
    for (int t = 0; t < workers; ++t)
        threads.emplace_back(work);

    bool ok = true;
    while (ok && delivered < count) {
        std::optional<Result> ready;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done.count(delivered) > 0; });
            auto it = done.find(delivered);
            ready.emplace(std::move(it->second));
            done.erase(it);
        }
        ok = deliver(delivered, std::move(*ready));
        ready.reset();
        {
            std::lock_guard lock(mutex);
            ++delivered;
            if (!ok)
                stop = true;
        }
        changed.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    return ok;
}

} // namespace Dispatch
