#pragma once
// Start-up up to the point where the window shell takes over: the data folder, taken for this process,
// the shared HTTP client, the stores, AppState and the dispatcher with every command registered. The shell (and the
// command harness) call start_core, then set up their window or loop around the dispatcher.
//
//   auto core = vorn::start_core(platform);
//   if (!core) { std::fprintf(stderr, "%s\n", core.error().c_str()); return vorn::kStartupFailureExitCode; }
#include <filesystem>
#include <memory>
#include <string>

#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "base/result.h"
#include "base/version.h"
#include "lib/worker_pool.h"
#include "platform/process_lock.h"

namespace vorn {

inline constexpr int kStartupFailureExitCode = 101;

struct Core {
    std::shared_ptr<WorkerPool> pool;
    std::shared_ptr<AppState> state;
    std::shared_ptr<Dispatcher> dispatcher;
    // This process's hold on the data folder, for as long as the core is in use (a process that ends
    // lets go of it however it ends). Empty where the file system offers no lock.
    std::shared_ptr<const ProcessLock> data_folder_lock;
};

// Fills what `platform` leaves empty with the real services of this machine.
Result<Platform> complete_platform(Platform platform);

// The error is the whole line for the standard error stream, e.g.
// "Failed initializing Vorn data directories: Failed creating /x/Vorn/game: Permission denied";
// the caller writes it and ends the process with kStartupFailureExitCode.
//
// Only one launcher process uses a data folder: before anything there is read, tidied or written, the
// start takes the data folder's lock. When another process holds it, the start changes nothing, answers
// already_running_text and, with `held_root` given, sets it to the data root.
Result<Core> start_core(Platform platform = {}, std::filesystem::path* held_root = nullptr);

// "Vorn Launcher is already running with this data folder (<data root>)."
std::string already_running_text(const std::filesystem::path& data_root);

}  // namespace vorn
