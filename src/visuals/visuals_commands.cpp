#include "visuals/visuals_commands.h"

#include <algorithm>

#include "app/command_registry.h"
#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "lib/instance_jobs.h"
#include "lib/stores.h"
#include "visuals/visuals_mod.h"

namespace vorn {

namespace {
constexpr std::string_view kDefaultFabricLoaderVersion = "0.20.1";
}

Result<Instance> set_instance_vorn_visuals(AppState& state, std::string instance_id, bool enabled) {
    // Held to the end: the instance is not deleted while its mods change.
    auto held = hold_instance(state, instance_id, InstanceJob::write);
    if (!held) return error(held.error());
    Instance copy = std::move(held->record);

    bool loader_changed = false;
    if (enabled) {
        if (!jar_for_mc_version(copy.mc_version)) {
            return error("Vorn Visuals requires Minecraft 1.21.11 or above (current: " + copy.mc_version +
                         ").");
        }
        if (copy.loader != "fabric") {
            copy.loader = "fabric";
            if (copy.loader_version.empty()) copy.loader_version = kDefaultFabricLoaderVersion;
            loader_changed = true;
        }
    }

    auto installed = install_visuals_mod(*state.http, state.endpoints(), state.dirs, copy, enabled);
    if (!installed) return error(installed.error());

    // Only what this command decided goes into the record as it is now: an edit made while the files
    // were being put in place stays.
    auto instances = state.instances.lock();
    auto it = std::find_if(instances->begin(), instances->end(),
                           [&](const Instance& instance) { return instance.id == instance_id; });
    if (it == instances->end()) return error("Instance not found");
    Instance before = clone_instance(*it);
    it->vorn_visuals = enabled;
    if (loader_changed) {
        it->loader = copy.loader;
        it->loader_version = copy.loader_version;
    }
    Instance answer = clone_instance(*it);
    auto saved = save_instances(state.dirs, *instances);
    if (!saved) {
        *it = std::move(before);  // an answered failure leaves the record as it was
        return error(saved.error());
    }
    return answer;
}

void register_visuals_commands(Dispatcher& dispatcher) {
    dispatcher.add("set_instance_vorn_visuals", {"instanceId", "enabled"}, &set_instance_vorn_visuals);
}

}  // namespace vorn
