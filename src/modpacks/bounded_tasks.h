#pragma once
// Runs a list of blocking jobs with a limit on how many run at once.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace vorn {

// Calls `job(i)` for every i below `count`, at most `limit` at the same time; jobs start in index order
// and a new one starts as soon as one ends. Returns when every job has ended. Jobs must not throw.
inline void run_bounded(std::size_t count, std::size_t limit, const std::function<void(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
    };
    std::size_t threads = std::min(count, std::max<std::size_t>(limit, 1));
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    if (threads > 0) worker();
}

}  // namespace vorn
