#pragma once
// The install-and-launch pipeline of one instance: folders, configuration backup, version metadata,
// loader profile, Java, game files, command line, process start and the followers of the game.
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "model/game_session.h"
#include "model/instance.h"
#include "net/verified_download.h"

namespace vorn {

struct AppState;

struct LaunchRequest {
    Instance instance;  // a copy, with the launch's loader values
    GameSession session;
    std::string client_id;
    std::optional<std::string> quick_play_server;
    bool backup_configs = false;
    // The launch's reservation in the running-games map, ended by the insertion of the game.
    std::uint64_t reservation = 0;
};

// The game's process id, or the first failure's text. Emits "launch-progress" and the launch's own
// "game-log" lines; after the start the game is in the running-games map and followed.
Result<std::uint32_t> prepare_and_launch(AppState& state, const LaunchRequest& request,
                                         const DownloadOptions& download = {});

}  // namespace vorn
