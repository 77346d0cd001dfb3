#pragma once
// The jobs that work on one instance's folder, and the one rule that decides which of them may run
// together. A job reserves its instance before it touches anything and holds the reservation to its end.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/guarded.h"
#include "model/instance.h"

namespace vorn {

struct AppState;
struct RunningGames;

// `write` is every job that changes files inside the folder (content installs and switches, copies of
// the player's files, the companion mod, folders made to be opened).
enum class InstanceJob { launch, duplicate, export_pack, write, removal };

// A job in progress, under its instance's id in `RunningGames::jobs`. Each has its own number, so a job
// can only ever end its own reservation.
struct ActiveJob {
    InstanceJob kind;
    std::uint64_t number;
};

// What keeps a job from starting: the instance's running game, or another job.
enum class InstanceHolder { none, game, launch, duplicate, export_pack, write, removal };

// Which jobs exclude each other. Readers (duplicate, export) and writers run beside anything but a
// removal; a launch excludes another launch and a running game; a removal excludes everything.
bool jobs_conflict(InstanceJob wanted, InstanceHolder present);

// The text a refused job answers, `name` being the instance's. A removal in progress counts as the
// instance being gone already.
std::string job_refusal(InstanceJob wanted, InstanceHolder present, std::string_view name);

// An instance's entry in `RunningGames::jobs` for as long as this lives. A launch hands its number on to
// the game's insertion, which ends it under the map's lock.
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

struct InstanceClaim {
    std::unique_ptr<InstanceReservation> reservation;  // empty when refused
    InstanceHolder holder = InstanceHolder::none;      // what refused it
};

// Reserves the instance for `job` under the map's lock, or answers what stands in the way (a removal
// before a game, a game before other jobs). Take no other lock of the application state around this call
// or the reservation's end.
InstanceClaim reserve_instance(const std::shared_ptr<Guarded<RunningGames>>& running, const std::string& instance_id,
                               InstanceJob job);

// The same, answering the refusal's text (with the instance's name read from the list) when refused.
Result<std::unique_ptr<InstanceReservation>> claim_instance(AppState& state, const std::string& instance_id,
                                                            InstanceJob job);

// An instance reserved for a job, with its record as it was once reserved.
struct HeldInstance {
    std::unique_ptr<InstanceReservation> reservation;
    Instance record;
};

// Reserves the instance, then looks it up: either refusal or "Instance not found" when it is gone.
Result<HeldInstance> hold_instance(AppState& state, const std::string& instance_id, InstanceJob job);

}  // namespace vorn
