/*
 * Keeps a per-thread record of the lock ranks held. acquire checks a new rank against the highest
 * one held and aborts on a wrong nesting; release forgets the newest entry of a rank.
 */
#include "lib/guarded.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vorn::lock_order {
namespace {

thread_local std::vector<LockRank> held;

[[noreturn]] void violation(LockRank taking, LockRank holding) {
    std::fprintf(stderr, "lock order violation: taking rank %d while holding rank %d\n", static_cast<int>(taking),
                 static_cast<int>(holding));
    std::abort();
}

}  // namespace

void acquire(LockRank rank) {
    if (!held.empty()) {
        LockRank top = *std::max_element(held.begin(), held.end());
        if (rank <= top) violation(rank, top);
        // pending_logins may only be taken with nothing else held, even though its rank is above
        // most.
        if (rank == LockRank::pending_logins) violation(rank, top);
    }
    held.push_back(rank);
}

void release(LockRank rank) {
    auto it = std::find(held.rbegin(), held.rend(), rank);
    if (it != held.rend()) held.erase(std::next(it).base());
}

}  // namespace vorn::lock_order
