/*
 * Tests WorkerPool, built with a base thread count, a maximum and optionally an idle timeout.
 * Submitted tasks run on pool threads. The pool adds threads while all of them are busy, and
 * threads above the base exit after idling past the timeout.
 */
#include "lib/worker_pool.h"

#include "support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vorn {
namespace {

TEST(WorkerPool, GrowsWhileTasksBlockSoNoTaskStarves) {
    WorkerPool pool(2, 64);
    constexpr int kBlocked = 12;
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    bool release = false;
    for (int i = 0; i < kBlocked; ++i) {
        pool.submit([&] {
            std::unique_lock lock(m);
            ++started;
            cv.notify_all();
            // Each task holds its thread until release is set, so twelve tasks need twelve threads
            // at once from a base of two.
            cv.wait(lock, [&] { return release; });
        });
    }
    // Every blocked task is running at once: a quick one submitted now still gets a thread.
    std::atomic<bool> quick_ran{false};
    pool.submit([&] {
        quick_ran = true;
        cv.notify_all();
    });
    {
        std::unique_lock lock(m);
        // The ten-second bound makes a pool that fails to grow fail the test instead of hanging
        // it.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return started == kBlocked && quick_ran; }));
        release = true;
    }
    cv.notify_all();
    pool.wait_idle();
    EXPECT_GE(pool.thread_count(), static_cast<std::size_t>(kBlocked));
}

TEST(WorkerPool, IdleExtraThreadsLeaveAndTheBaseStays) {
    WorkerPool pool(1, 16, std::chrono::milliseconds(20));
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    bool release = false;
    for (int i = 0; i < 4; ++i) {
        pool.submit([&] {
            std::unique_lock lock(m);
            ++started;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return started == 4; });
        release = true;
    }
    cv.notify_all();
    pool.wait_idle();
    // With a 20 ms idle timeout, the three or more extra threads leave and the count falls back to
    // the base of 1. The check polls because threads exit on their own schedule.
    EXPECT_TRUE(testing::eventually([&] { return pool.thread_count() == 1; }));
    std::atomic<int> ran{0};
    // The base thread alone still runs later work.
    for (int i = 0; i < 10; ++i) pool.submit([&] { ++ran; });
    pool.wait_idle();
    EXPECT_EQ(ran, 10);
}

}  // namespace
}  // namespace vorn
