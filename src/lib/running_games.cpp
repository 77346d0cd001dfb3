/*
 * Ends a single job reservation by its number, and builds the front end's process-free view of the
 * running games.
 */
#include "lib/running_games.h"

#include "model/bootstrap_data.h"

namespace vorn {

void RunningGames::end_job(const std::string& instance_id, std::uint64_t number) {
    auto [first, last] = jobs.equal_range(instance_id);
    // Several jobs may share one instance id; matching the number removes only the caller's own
    // entry, and an unknown number changes nothing.
    for (auto it = first; it != last; ++it) {
        if (it->second.number == number) {
            jobs.erase(it);
            return;
        }
    }
}

std::vector<RunningInstance> running_instance_views(const RunningGames& running) {
    std::vector<RunningInstance> views;
    views.reserve(running.size());
    for (const auto& [key, game] : running) {
        RunningInstance view;
        view.instance_id = game.instance_id;
        view.instance_name = game.instance_name;
        view.mc_version = game.mc_version;
        view.pid = game.pid;
        view.started_at = game.started_at;
        views.push_back(std::move(view));
    }
    return views;
}

}  // namespace vorn
