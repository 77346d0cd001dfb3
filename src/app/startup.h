#pragma once
// Start-up up to the point where the window shell takes over: data folders, the shared HTTP client,
// the four stores, AppState and the dispatcher with every command registered. The shell (and the
// command harness) call start_core, then set up their window or loop around the dispatcher.
//
//   auto core = vorn::start_core(platform);
//   if (!core) { std::fprintf(stderr, "%s\n", core.error().c_str()); return vorn::kStartupFailureExitCode; }
#include <memory>
#include <string>

#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "base/result.h"
#include "base/version.h"
#include "lib/worker_pool.h"

namespace vorn {

inline constexpr int kStartupFailureExitCode = 101;

struct Core {
    std::shared_ptr<WorkerPool> pool;
    std::shared_ptr<AppState> state;
    std::shared_ptr<Dispatcher> dispatcher;
};

// Fills what `platform` leaves empty with the real services of this machine.
Result<Platform> complete_platform(Platform platform);

// The error is the whole line for the standard error stream, e.g.
// "Failed initializing Vorn data directories: Failed creating /x/Vorn/game: Permission denied";
// the caller writes it and ends the process with kStartupFailureExitCode.
Result<Core> start_core(Platform platform = {});

}  // namespace vorn
