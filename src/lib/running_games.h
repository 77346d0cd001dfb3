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

// An instance's place in `launching` for as long as this lives: a launch holds it while it prepares
// (the game's insertion ends it under the map's lock), a deletion while it removes the instance, so
// neither can start while the other works on the same folder. Ends only its own number.
class InstanceReservation {
  public:
    InstanceReservation(std::shared_ptr<Guarded<RunningGames>> running, std::string instance_id,
                        std::uint64_t number);
    ~InstanceReservation();
    InstanceReservation(const InstanceReservation&) = delete;
    InstanceReservation& operator=(const InstanceReservation&) = delete;
    std::uint64_t number() const { return number_; }

  private:
    std::shared_ptr<Guarded<RunningGames>> running_;
    std::string instance_id_;
    std::uint64_t number_;
};

// Reserves the instance under the map's lock; none while its game runs or another reservation holds it.
// Take no other lock of the application state around this call or the reservation's end.
std::unique_ptr<InstanceReservation> reserve_instance(const std::shared_ptr<Guarded<RunningGames>>& running,
                                                      const std::string& instance_id);

// The front end's view of each entry (no process handle); the order carries no meaning.
std::vector<RunningInstance> running_instance_views(const RunningGames& running);

}  // namespace vorn
