#include "platform/Dispatch.h"
#include "platform/ParallelMap.h"
#include "support/TestUtil.h"

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

// What one thread writes before handing work over must be whole where the work runs. The values
// are plain, unguarded fields on purpose: the ThreadSanitizer build fails these tests when a
// hand-over is one it cannot see.
namespace {

struct Payload {
    int number = 0;
    std::vector<int> items;
};

TEST(Dispatch, WorkHandedBetweenThreadsSeesWhatWasWrittenBeforeIt) {
    // Main queue -> global pool -> main queue, several at once.
    std::vector<int> seenOnMain;
    for (int i = 0; i < 8; ++i) {
        auto payload = std::make_shared<Payload>();
        payload->number = i;
        Dispatch::onGlobal([payload, &seenOnMain] {
            EXPECT_FALSE(Dispatch::isMainThread());
            payload->items.assign(size_t(payload->number) + 1, payload->number);
            Dispatch::onMain([payload, &seenOnMain] {
                EXPECT_TRUE(Dispatch::isMainThread());
                EXPECT_EQ(payload->items.size(), size_t(payload->number) + 1);
                seenOnMain.push_back(payload->number);
            });
        });
    }
    ASSERT_TRUE(waitUntil([&] { return seenOnMain.size() == 8; }, 30000));
    EXPECT_EQ(std::set<int>(seenOnMain.begin(), seenOnMain.end()).size(), 8u);
}

TEST(Dispatch, MainQueueRunsWorkFromOneThreadInTheOrderItWasPosted) {
    std::vector<int> order;
    std::thread poster([&order] {
        for (int i = 0; i < 50; ++i)
            Dispatch::onMain([&order, i] { order.push_back(i); });
    });
    poster.join();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 50; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}

TEST(OperationQueue, WhatTheWorkWroteIsThereOnceItIsAllDone) {
    std::vector<Payload> results(16);
    OperationQueue queue(3);
    for (int i = 0; i < 16; ++i)
        queue.add([&results, i](const OperationQueue::Token&) {
            results[size_t(i)].number = i * i;
            results[size_t(i)].items.assign(3, i);
        });
    queue.waitUntilAllDone();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(results[size_t(i)].number, i * i);
        EXPECT_EQ(results[size_t(i)].items, std::vector<int>(3, i));
    }
}

TEST(DispatchMapped, ResultsComeBackInTheItemsOrderEachItemMappedOnce) {
    for (const int count : {0, 1, 7, 200}) {
        std::vector<int> items(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            items[size_t(i)] = i;
        std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
        const auto squares = Dispatch::mapped<QList<qint64>>(items, [&](int item) {
            ++calls[size_t(item)];
            return qint64(item) * item;
        });
        ASSERT_EQ(squares.size(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(squares[i], qint64(i) * i) << count << " items";
            EXPECT_EQ(calls[size_t(i)].load(), 1) << "item " << i << " of " << count;
        }
    }
}

TEST(DispatchMapped, ItemsAreSharedOutAmongThreads) {
    if (Dispatch::globalPool().maxThreadCount() < 2)
        GTEST_SKIP() << "a pool of one thread";
    // Each item waits for another thread to take an item too: a map that kept to the calling
    // thread would run out the clock.
    std::mutex mutex;
    std::set<Qt::HANDLE> threads;
    const std::vector<int> items(8, 0);
    const auto sawCompany = Dispatch::mapped<std::vector<bool>>(items, [&](int) {
        {
            std::lock_guard lock(mutex);
            threads.insert(QThread::currentThreadId());
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex);
                if (threads.size() > 1)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    });
    for (bool company : sawCompany)
        EXPECT_TRUE(company);
}

TEST(DispatchMapped, FinishesWhenCalledFromAPoolWhoseThreadsAreAllBusy) {
    QThreadPool* pool = &Dispatch::globalPool();
    const int threads = pool->maxThreadCount();
    std::atomic<bool> mapped{false};
    std::atomic<int> sum{0};
    // Every other pool thread waits until the map is done, so no helper can start.
    for (int i = 0; i < threads - 1; ++i)
        Dispatch::onGlobal([&mapped] {
            while (!mapped)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    Dispatch::onGlobal([&] {
        const std::vector<int> items{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        const auto doubled = Dispatch::mapped<std::vector<int>>(items, [](int i) { return 2 * i; });
        for (int d : doubled)
            sum += d;
        mapped = true;
    });
    EXPECT_TRUE(waitUntil([&] { return mapped.load(); }, 20000));
    mapped = true; // releases the waiting threads even when the map hung
    pool->waitForDone();
    EXPECT_EQ(sum.load(), 110);
}

} // namespace
