/*
 * Decides which jobs may run on one instance at the same time, and tracks them in the RunningGames
 * map under its lock. reserve_instance checks the instance's running game and existing jobs and
 * picks the most pressing conflict to report. When there is no conflict, it records a new numbered
 * job, which its InstanceReservation removes again on destruction. claim_instance turns a conflict
 * into text for the player, and hold_instance pairs a reservation with a copy of the record.
 */
#include "lib/instance_jobs.h"

#include "lib/app_state.h"
#include "lib/instance_lookup.h"
#include "lib/running_games.h"

namespace vorn {
namespace {

InstanceHolder holder_of(InstanceJob job) {
    switch (job) {
        case InstanceJob::launch: return InstanceHolder::launch;
        case InstanceJob::duplicate: return InstanceHolder::duplicate;
        case InstanceJob::export_pack: return InstanceHolder::export_pack;
        case InstanceJob::write: return InstanceHolder::write;
        case InstanceJob::removal: return InstanceHolder::removal;
    }
    // This line is reached only for a value outside the listed enumerators.
    return InstanceHolder::none;
}

// Which holder a refusal names when several stand in the way: a removal makes the rest moot, and a
// running game is what the player can act on first.
int precedence(InstanceHolder holder) {
    switch (holder) {
        case InstanceHolder::removal: return 6;
        case InstanceHolder::game: return 5;
        case InstanceHolder::launch: return 4;
        case InstanceHolder::write: return 3;
        case InstanceHolder::duplicate: return 2;
        case InstanceHolder::export_pack: return 1;
        case InstanceHolder::none: return 0;
    }
    return 0;
}

}  // namespace

// A removal conflicts with any holder, and any holder conflicts with a removal. A launch conflicts
// with a running game or another launch. Writes, duplicates and exports overlap with each other
// and with a running game; a write while the game runs, for example, is allowed.
bool jobs_conflict(InstanceJob wanted, InstanceHolder present) {
    if (present == InstanceHolder::none) return false;
    if (wanted == InstanceJob::removal || present == InstanceHolder::removal) return true;
    if (wanted == InstanceJob::launch) return present == InstanceHolder::game || present == InstanceHolder::launch;
    return false;
}

std::string job_refusal(InstanceJob wanted, InstanceHolder present, std::string_view name) {
    const std::string who = name.empty() ? std::string("This instance") : std::string(name);
    switch (present) {
        // An instance on its way out is reported as already gone.
        case InstanceHolder::removal: return "Instance not found";
        case InstanceHolder::game:
            if (wanted == InstanceJob::removal) return "Stop the running game before deleting this instance.";
            return "This instance is already running.";
        case InstanceHolder::launch:
            if (wanted == InstanceJob::launch) return "This instance is already running.";
            return who + " is being launched.";
        case InstanceHolder::duplicate: return who + " is being duplicated.";
        case InstanceHolder::export_pack: return who + " is being exported.";
        case InstanceHolder::write: return who + " is being updated.";
        case InstanceHolder::none: break;
    }
    return {};
}

InstanceReservation::InstanceReservation(std::shared_ptr<Guarded<RunningGames>> running, std::string instance_id,
                                         std::uint64_t number)
    : running_(std::move(running)), instance_id_(std::move(instance_id)), number_(number) {}

// Removes exactly this job, by its number, so other jobs of the same kind on the instance keep
// their entries.
InstanceReservation::~InstanceReservation() { running_->lock()->end_job(instance_id_, number_); }

InstanceClaim reserve_instance(const std::shared_ptr<Guarded<RunningGames>>& running, const std::string& instance_id,
                               InstanceJob job) {
    auto games = running->lock();
    InstanceHolder in_the_way = InstanceHolder::none;
    auto consider = [&](InstanceHolder present) {
        // Keeps the conflicting holder of highest precedence. For example, a launch facing both a
        // running game and a removal is refused with the removal's text.
        if (jobs_conflict(job, present) && precedence(present) > precedence(in_the_way)) in_the_way = present;
    };
    if (games->count(instance_id) != 0) consider(InstanceHolder::game);
    auto [first, last] = games->jobs.equal_range(instance_id);
    for (auto it = first; it != last; ++it) consider(holder_of(it->second.kind));
    if (in_the_way != InstanceHolder::none) return {nullptr, in_the_way};

    // The check above and this insertion happen under one lock, so two callers cannot both pass
    // the check; the counter gives each job its own number.
    const std::uint64_t number = games->next_reservation++;
    games->jobs.emplace(instance_id, ActiveJob{job, number});
    return {std::make_unique<InstanceReservation>(running, instance_id, number), InstanceHolder::none};
}

Result<std::unique_ptr<InstanceReservation>> claim_instance(AppState& state, const std::string& instance_id,
                                                            InstanceJob job) {
    auto claim = reserve_instance(state.running, instance_id, job);
    if (claim.reservation) return std::move(claim.reservation);
    // Taken after the map's lock is let go; the name is only for the text.
    auto found = find_instance_copy(state, instance_id);
    // Without a record the text says "This instance".
    return error(job_refusal(job, claim.holder, found ? found->name : std::string()));
}

Result<HeldInstance> hold_instance(AppState& state, const std::string& instance_id, InstanceJob job) {
    auto reservation = claim_instance(state, instance_id, job);
    if (!reservation) return error(reservation.error());
    // Looked up only once reserved: a removal that ended before the reservation has taken the record.
    auto record = find_instance_copy(state, instance_id);
    // On this return the reservation is destroyed, and its job entry is removed again.
    if (!record) return error(record.error());
    return HeldInstance{std::move(*reservation), std::move(*record)};
}

}  // namespace vorn
