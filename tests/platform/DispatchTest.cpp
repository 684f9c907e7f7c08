/*
 * These tests post work to the main queue from other threads, with and without delays and context
 * objects. They also cover a labelled serial queue and global work guarded by a once token.
 * Results collected on the main thread are read there without locks. Work on other threads reports
 * through atomics, and each test waits with testenv::waitUntil for queued blocks to finish.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <QElapsedTimer>
#include <QObject>

#include "platform/core/Dispatch.h"
#include "support/TestEnvironment.h"

namespace {

TEST(Dispatch, MainQueueRunsPostsFromAnyThreadOnTheMainThreadInPostingOrder)
{
    std::vector<int> order;
    std::atomic<bool> wrongThread{false};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            plat::dispatchMainAsync([&, i] {
                // Any block that runs off the main thread marks the test failed.
                wrongThread = wrongThread || !plat::isMainThread();
                // `order` needs no lock because every block runs on the main thread, the same
                // thread that reads it.
                order.push_back(i);
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the main thread returns to its loop";
    ASSERT_TRUE(testenv::waitUntil([&] { return order.size() == 100; }));
    EXPECT_FALSE(wrongThread);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}

TEST(Dispatch, DelayedMainCallWaitsAtLeastItsDelay)
{
    QElapsedTimer timer;
    timer.start();
    // -1 marks that the delayed block has not run yet.
    qint64 ranAfter = -1;
    // The timer starts before the worker posts, so the measured time is at least the 120 ms delay.
    std::thread([&] { plat::dispatchMainAfter(120, [&] { ranAfter = timer.elapsed(); }); }).join();
    ASSERT_TRUE(testenv::waitUntil([&] { return ranAfter >= 0; }));
    EXPECT_GE(ranAfter, 120);
}

TEST(Dispatch, DelayedMainCallTiedToAContextSkipsAContextThatIsGone)
{
    auto kept = std::make_unique<QObject>();
    auto dropped = std::make_unique<QObject>();
    bool keptRan = false;
    bool droppedRan = false;
    plat::dispatchMainAfter(10, dropped.get(), [&] { droppedRan = true; });
    plat::dispatchMainAfter(30, kept.get(), [&] { keptRan = true; });
    // `dropped` is destroyed before its 10 ms delay ends. Waiting for the 30 ms call ensures the
    // skipped one's time has also passed.
    dropped.reset();
    ASSERT_TRUE(testenv::waitUntil([&] { return keptRan; }));
    EXPECT_FALSE(droppedRan);
}

TEST(Dispatch, SerialQueueRunsOneBlockAtATimeInOrderOffTheMainThread)
{
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onMain{false};
    {
        plat::SerialQueue queue(QStringLiteral("session queue"));
        EXPECT_EQ(queue.label(), QStringLiteral("session queue"));
        for (int i = 0; i < 50; ++i)
            queue.async([&, i] {
                // A nonzero previous count means another block was still inside, so the blocks
                // overlapped.
                if (running.fetch_add(1) != 0)
                    overlapped = true;
                onMain = onMain || plat::isMainThread();
                order.push_back(i);
                running.fetch_sub(1);
            });
        bool current = false;
        // sync returns only after the block ran on the queue, and isCurrent is true only inside
        // it.
        queue.sync([&] { current = queue.isCurrent(); });
        EXPECT_TRUE(current);
        EXPECT_FALSE(queue.isCurrent());
    } // the destructor finishes what is queued
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onMain);
}

TEST(Dispatch, GlobalQueueWorkReachesTheMainQueueAndTheOnceGuardRunsOnce)
{
    plat::OnceToken token;
    // Eight global blocks race on one token, yet the guarded function must count exactly one run.
    std::atomic<int> initialised{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 8; ++i)
        plat::dispatchGlobalAsync([&] {
            plat::dispatchOnce(token, [&] { initialised.fetch_add(1); });
            plat::dispatchMainAsync([&] { finished.fetch_add(1); });
        });
    ASSERT_TRUE(testenv::waitUntil([&] { return finished.load() == 8; }));
    EXPECT_EQ(initialised.load(), 1);
}

} // namespace
