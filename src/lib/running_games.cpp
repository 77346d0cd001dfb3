#include "lib/running_games.h"

#include "model/bootstrap_data.h"

namespace vorn {

InstanceReservation::InstanceReservation(std::shared_ptr<Guarded<RunningGames>> running,
                                         std::string instance_id, std::uint64_t number)
    : running_(std::move(running)), instance_id_(std::move(instance_id)), number_(number) {}

InstanceReservation::~InstanceReservation() {
    auto games = running_->lock();
    auto it = games->launching.find(instance_id_);
    if (it != games->launching.end() && it->second == number_) games->launching.erase(it);
}

std::unique_ptr<InstanceReservation> reserve_instance(const std::shared_ptr<Guarded<RunningGames>>& running,
                                                      const std::string& instance_id) {
    auto games = running->lock();
    if (games->count(instance_id) != 0 || games->launching.count(instance_id) != 0) return nullptr;
    const std::uint64_t number = games->next_reservation++;
    games->launching[instance_id] = number;
    return std::make_unique<InstanceReservation>(running, instance_id, number);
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
