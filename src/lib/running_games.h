#pragma once
// The games the launcher has started and that are still running, by instance id.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/guarded.h"
#include "lib/instance_jobs.h"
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

// The games by instance id, and beside them the jobs working on instances (launches still preparing,
// duplicates, exports, removals): each job reserves its instance under this same lock before it starts
// work (lib/instance_jobs.h), so jobs that conflict never work on one folder at once.
struct RunningGames : std::map<std::string, RunningGame> {
    std::multimap<std::string, ActiveJob> jobs;
    std::uint64_t next_reservation = 1;

    // Ends the job of that number, if it is still there.
    void end_job(const std::string& instance_id, std::uint64_t number);
};

// The front end's view of each entry (no process handle); the order carries no meaning.
std::vector<RunningInstance> running_instance_views(const RunningGames& running);

}  // namespace vorn
