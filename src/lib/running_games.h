#pragma once
// The games the launcher has started and that are still running, by instance id.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/guarded.h"
#include "platform/process.h"

namespace vorn {

struct RunningInstance;

// A game's process, shared by its map entry, the stop command and the exit watcher; behind its own
// lock, which may be held while the running-games lock is taken, never the other way round.
using GameProcess = Guarded<std::unique_ptr<ChildProcess>>;

struct RunningGame {
    std::string instance_id;
    std::string instance_name;  // the instance's name when the game was started
    std::string mc_version;
    std::string started_at;     // RFC 3339, UTC
    std::shared_ptr<GameProcess> process;
    std::uint32_t pid = 0;
};

// The games by instance id, and beside them the launches still preparing: a launch reserves its instance
// under this same lock before it starts work, so a second launch of that instance is refused instead of
// starting another game on the same folder. Each reservation has its own number, so a finished launch
// can only ever end its own reservation.
struct RunningGames : std::map<std::string, RunningGame> {
    std::map<std::string, std::uint64_t> launching;
    std::uint64_t next_reservation = 1;
};

// The front end's view of each entry (no process handle); the order carries no meaning.
std::vector<RunningInstance> running_instance_views(const RunningGames& running);

}  // namespace vorn
