#pragma once

// Waiting for an end state in tests: poll until it holds, with a generous limit so that a fault fails
// the test instead of hanging it. The limit is never a measure of speed.
#include <chrono>
#include <thread>

namespace vorn::testing {

template <class Done>
bool eventually(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace vorn::testing
