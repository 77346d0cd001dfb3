/*
 * Checks that run_on_thread_with_stack runs its work on another thread with at least the asked
 * stack size, and that an exception thrown by the work is returned as failure text instead of
 * propagating.
 */
#include "platform/stack_thread.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

TEST(StackThread, RunsTheWorkOnAThreadWithTheAskedStack) {
    std::size_t stack = 0;
    bool other_thread = false;
    auto caller = pthread_self();
    auto outcome = run_on_thread_with_stack(kEightMiB, [&] {
        pthread_attr_t attr;
        // pthread_getattr_np is a GNU extension that reads the running thread's attributes,
        // including its stack size.
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        other_thread = !pthread_equal(caller, pthread_self());
    });
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(outcome->completed);
    EXPECT_TRUE(other_thread);
    // At least, not equal, because the system may round the stack size up.
    EXPECT_GE(stack, kEightMiB);
    // kEightMiB is 8 × 1024 × 1024 = 8388608.
    EXPECT_EQ(kEightMiB, 8388608u);
}

TEST(StackThread, AFailureInsideIsReportedNotThrown) {
    auto outcome = run_on_thread_with_stack(kEightMiB, [] { throw std::runtime_error("context broke"); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->completed);
    EXPECT_EQ(outcome->failure, "context broke");
}

}  // namespace
}  // namespace vorn
