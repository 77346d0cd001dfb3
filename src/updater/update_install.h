#pragma once
// Installing what the update feed offers: newer companion-mod archives into "bundled_mods" and into every
// instance that uses them, and a newer launcher staged for the self-replacement script.
#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"
#include "model/update_results.h"
#include "updater/update_check.h"

namespace vorn {

struct AppState;

// Re-reads the feed at `address` and installs every pending item in order, reporting "update-progress".
// Each download streams into its staging file with its SHA-256 computed on the way and is checked before
// anything is moved into place. When a launcher was staged, the self-replacement script is running when
// this answers (`launcherRelaunching`); the caller then ends the application. The feed request and every
// download end after `stall_limit` without a byte.
Result<UpdateInstallResult> run_update_installation(AppState& state, const std::string& address,
                                                    std::chrono::seconds stall_limit = kUpdateStallTimeout);

}  // namespace vorn
