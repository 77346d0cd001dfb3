/*
 * Looks an instance up by id in the locked instance list and returns either a copy of the record
 * or just its folder name; the lock is held only for the search and the copy.
 */
#include "lib/instance_lookup.h"

#include <algorithm>

#include "lib/app_state.h"

namespace vorn {

Result<Instance> find_instance_copy(AppState& state, std::string_view instance_id) {
    auto instances = state.instances.lock();
    auto it = std::find_if(instances->begin(), instances->end(),
                           [&](const Instance& instance) { return instance.id == instance_id; });
    if (it == instances->end()) return error("Instance not found");
    // With duplicate ids the first match in list order wins.
    return clone_instance(*it);
}

Result<std::string> find_instance_folder_name(AppState& state, std::string_view instance_id) {
    auto instances = state.instances.lock();
    auto it = std::find_if(instances->begin(), instances->end(),
                           [&](const Instance& instance) { return instance.id == instance_id; });
    if (it == instances->end()) return error("Instance not found");
    return it->folder_name;
}

}  // namespace vorn
