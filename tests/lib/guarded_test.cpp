/*
 * Checks ranked locks on guarded values. Locks may nest only in rank order, and a lock released
 * early frees its rank, so a lower rank may be taken after it. Nesting against the order kills the
 * process with a lock order violation message.
 */
#include "lib/guarded.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

TEST(Guarded, TheApplicationOrderIsAllowed) {
    // The second argument, given only for accounts, is the held value, read back later through *a.
    Guarded<int> accounts(LockRank::accounts, 1), sessions(LockRank::sessions), settings(LockRank::settings),
        instances(LockRank::instances), servers(LockRank::servers), running(LockRank::running),
        handle(LockRank::process_handle), pending(LockRank::pending_logins);
    {
        auto a = accounts.lock();
        auto s = sessions.lock();
        auto st = settings.lock();
        { auto i = instances.lock(); }
        { auto v = servers.lock(); }
        auto r = running.lock();
        EXPECT_EQ(*a, 1);
    }
    {
        // process_handle may be held while running is taken.
        auto h = handle.lock();
        auto r = running.lock();
    }
    { auto p = pending.lock(); }
    // Released early, a lock may be taken again in order.
    auto a = accounts.lock();
    // Nesting accounts under settings dies in the test below; unlocking both first makes taking
    // accounts again allowed.
    a.unlock();
    auto s = settings.lock();
    s.unlock();
    auto a2 = accounts.lock();
}

using GuardedDeathTest = ::testing::Test;

TEST_F(GuardedDeathTest, AWrongNestingFailsLoudly) {
    // The threadsafe style runs each death check in a fresh run of the test binary, which suits
    // processes that have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        LockRank first;
        LockRank second;
    };
    for (auto [first, second] : std::vector<Case>{{LockRank::settings, LockRank::accounts},
                                                  {LockRank::instances, LockRank::servers},
                                                  {LockRank::running, LockRank::process_handle},
                                                  {LockRank::accounts, LockRank::pending_logins}}) {
        // Both guards are made inside the lambda, so the abort happens in the death check's child
        // process.
        auto nest = [first = first, second = second] {
            Guarded<int> a(first);
            Guarded<int> b(second);
            auto held = a.lock();
            auto wrong = b.lock();
        };
        EXPECT_DEATH(nest(), "lock order violation");
    }
}

}  // namespace
}  // namespace vorn
