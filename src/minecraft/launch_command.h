#pragma once
// The launch command and the other commands of a running game.
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "net/verified_download.h"

namespace vorn {

struct AppState;
class Dispatcher;

// Starts the instance: refuses one that is running or still launching, settles the companion mod,
// gets the session, runs the pipeline and records the launch in the stored instance. The game's pid.
Result<std::uint32_t> launch_instance(AppState& state, std::string instance_id,
                                      std::optional<std::string> quick_play_server,
                                      std::optional<bool> with_vorn_visuals);

// launch_instance with the downloads' options (tests drive the retry waits).
Result<std::uint32_t> launch_instance_with(AppState& state, const std::string& instance_id,
                                           const std::optional<std::string>& quick_play_server,
                                           std::optional<bool> with_vorn_visuals, const DownloadOptions& download);

// launch_instance, stop_instance, get_crash_analysis.
void register_launch_commands(Dispatcher& dispatcher);

}  // namespace vorn
