#pragma once
// The update commands: check_updates and install_updates.
#include <optional>
#include <string>

#include "base/result.h"
#include "model/update_results.h"

namespace vorn {

struct AppState;

// The feed address a command uses: its argument when that is not blank (passed on untrimmed), else the
// setting `updateManifestUrl` (which may be empty: the default feed then applies).
std::string update_feed_address(AppState& state, const std::optional<std::string>& override_url);

Result<UpdateCheckResult> check_updates(AppState& state, std::optional<std::string> override_url);

// Ends the application with exit code 0 after 650 ms, on its own thread (the answer goes out first).
void exit_after_update(AppState& state);

}  // namespace vorn
