#pragma once
// Runs one piece of work on a fresh thread with a stack of a chosen size and waits for it.
#include <cstddef>
#include <functional>
#include <string>

#include "base/result.h"

namespace vorn {

inline constexpr std::size_t kEightMiB = 8u * 1024u * 1024u;

struct ThreadOutcome {
    bool completed = true;       // false when the work ended by throwing
    std::string failure;         // what it threw, when it did
};

// The error is the system's text when the thread cannot be started.
Result<ThreadOutcome> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace vorn
