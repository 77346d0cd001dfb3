#include "minecraft/instance_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "lib/instance_dirs.h"
#include "lib/instance_lookup.h"
#include "lib/running_games.h"
#include "lib/safe_path.h"
#include "lib/stores.h"
#include "minecraft/instance_creation.h"
#include "model/ids.h"
#include "model/time_text.h"
#include "platform/folder_walk.h"
#include "platform/outside_file.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Copies every regular file below `from` to the same place below `to`; links are not followed, pipes
// and devices passed over, an entry that cannot be read leaves out only itself, single failures are ignored.
void copy_regular_files(const fs::path& source_root, const fs::path& from, const fs::path& to_root) {
    walk_folder(from, [&](const fs::path& path, const struct stat& entry) {
        if (!S_ISREG(entry.st_mode)) return;
        const fs::path target = to_root / path.lexically_relative(source_root);
        std::error_code ignored;
        fs::create_directories(target.parent_path(), ignored);
        copy_outside_file(path, target, OutsideLinks::refuse);
    });
}

}  // namespace

Result<Instance> update_instance(AppState& state, Instance updated) {
    auto instances = state.instances.lock();
    auto it = std::find_if(instances->begin(), instances->end(),
                           [&](const Instance& instance) { return instance.id == updated.id; });
    if (it == instances->end()) return error("Instance not found");
    *it = clone_instance(updated);
    if (auto saved = save_instances(state.dirs, *instances); !saved) return error(saved.error());
    return updated;
}

Result<std::vector<Instance>> delete_instance(AppState& state, std::string instance_id, bool delete_files) {
    // Held to the end: no launch of the instance starts while it is removed, and none that is still
    // preparing has its folder taken away.
    auto reservation = reserve_instance(state.running, instance_id);
    if (!reservation) return error("Stop the running game before deleting this instance.");

    // The instances lock, declared after the reservation, is let go before the reservation ends.
    auto instances = state.instances.lock();
    auto it = std::find_if(instances->begin(), instances->end(),
                           [&](const Instance& instance) { return instance.id == instance_id; });
    if (it == instances->end()) return clone_instance_list(*instances);
    const Instance removed = std::move(*it);
    instances->erase(it);

    // The record is saved away before any file goes: an interruption leaves at worst a folder no record
    // names, never a record of half an instance. A failed save keeps the files.
    if (auto saved = save_instances(state.dirs, *instances); !saved) return error(saved.error());

    if (delete_files) {
        const fs::path folder = instance_dir(state.dirs, removed.folder_name);
        // Another record that maps to the same folder still keeps its data there.
        const bool shared = std::any_of(instances->begin(), instances->end(), [&](const Instance& other) {
            return instance_dir(state.dirs, other.folder_name) == folder;
        });
        // remove_all takes a link itself, never what it points to; failures leave what remains.
        std::error_code ec;
        if (!shared) fs::remove_all(folder, ec);
    }
    return clone_instance_list(*instances);
}

Result<Instance> duplicate_instance(AppState& state, std::string instance_id) {
    auto source = find_instance_copy(state, instance_id);
    if (!source) return error(source.error());

    Instance copy = clone_instance(*source);
    copy.name = source->name + " Copy";
    copy.folder_name = unique_instance_folder(state.dirs, copy.name, state.uuids());
    const fs::path from = instance_dir(state.dirs, source->folder_name);
    const fs::path to = instance_dir(state.dirs, copy.folder_name);
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return error(ec.message());

    for (const char* entry : {"mods", "config", "resourcepacks", "shaderpacks"}) {
        if (fs::exists(from / entry, ec)) copy_regular_files(from, from / entry, to);
    }

    copy.id = new_instance_id(state.uuids());
    copy.last_played.clear();
    copy.created_at = now_rfc3339(state.clock());

    auto instances = state.instances.lock();
    instances->push_back(clone_instance(copy));
    if (auto saved = save_instances(state.dirs, *instances); !saved) return error(saved.error());
    return copy;
}

Result<Unit> open_instance_folder(AppState& state, std::string instance_id, std::optional<std::string> sub_folder) {
    auto folder_name = find_instance_folder_name(state, instance_id);
    if (!folder_name) return error(folder_name.error());
    fs::path target = instance_dir(state.dirs, *folder_name);
    if (sub_folder && !sub_folder->empty()) {
        // A world's folder name is a name on this system: only "/" descends.
        auto joined = safe_join(target, *sub_folder, PathSeparators::local);
        if (!joined) return error("Invalid folder name");
        target = std::move(*joined);
    }
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return error(ec.message());
    if (auto opened = state.platform.opener->open_folder(target); !opened) return error(opened.error());
    return Unit{};
}

void register_instance_commands(Dispatcher& dispatcher) {
    dispatcher.add("create_instance", {"input"}, &create_instance);
    dispatcher.add("update_instance", {"updated"}, &update_instance);
    dispatcher.add("delete_instance", {"instanceId", "deleteFiles"}, &delete_instance);
    dispatcher.add("duplicate_instance", {"instanceId"}, &duplicate_instance);
    dispatcher.add("open_instance_folder", {"instanceId", "subFolder"}, &open_instance_folder);
}

}  // namespace vorn
