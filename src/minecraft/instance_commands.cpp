#include "minecraft/instance_commands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/utf8.h"
#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "lib/instance_dirs.h"
#include "lib/instance_jobs.h"
#include "lib/instance_lookup.h"
#include "lib/page_paths.h"
#include "lib/running_games.h"
#include "lib/safe_path.h"
#include "lib/stores.h"
#include "minecraft/instance_creation.h"
#include "model/ids.h"
#include "model/time_text.h"
#include "platform/folder_copy.h"
#include "platform/own_files.h"
#include "platform/tree_removal.h"
#include "platform/work_folder.h"

namespace vorn {

namespace fs = std::filesystem;

Result<Instance> update_instance(AppState& state, Instance updated) {
    if (auto checked = read_page_path("Java runtime", updated.java_path, PagePath::typed); !checked)
        return error(checked.error());
    auto instances = state.instances.lock();
    auto it = std::find_if(instances->begin(), instances->end(),
                           [&](const Instance& instance) { return instance.id == updated.id; });
    if (it == instances->end()) return error("Instance not found");
    Instance before = std::exchange(*it, clone_instance(updated));
    if (auto saved = save_instances(state.dirs, *instances); !saved) {
        // An answered failure leaves the record as it was, so no later save stores the change after all.
        *it = std::move(before);
        return error(saved.error());
    }
    return updated;
}

Result<std::vector<Instance>> delete_instance(AppState& state, std::string instance_id, bool delete_files) {
    // Held to the end: no launch, copy or export of the instance starts while it is removed, and none
    // still working has its folder taken away.
    auto claim = reserve_instance(state.running, instance_id, InstanceJob::removal);
    if (!claim.reservation) {
        // Being removed by another call counts as gone: the list as it is once that one is done.
        if (claim.holder == InstanceHolder::removal) {
            auto instances = state.instances.lock();
            auto list = clone_instance_list(*instances);
            std::erase_if(list, [&](const Instance& instance) { return instance.id == instance_id; });
            return list;
        }
        auto found = find_instance_copy(state, instance_id);
        return error(job_refusal(InstanceJob::removal, claim.holder, found ? found->name : std::string()));
    }

    Instance removed;
    std::vector<Instance> remaining;
    std::optional<InstanceFolderRemoval> removal;
    fs::path folder;
    bool remove_folder = false;
    {
        auto instances = state.instances.lock();
        auto it = std::find_if(instances->begin(), instances->end(),
                               [&](const Instance& instance) { return instance.id == instance_id; });
        if (it == instances->end()) return clone_instance_list(*instances);
        removed = std::move(*it);
        instances->erase(it);

        if (delete_files) {
            folder = instance_dir(state.dirs, removed.folder_name);
            // Another record that maps to the same folder still keeps its data there.
            remove_folder = std::none_of(instances->begin(), instances->end(), [&](const Instance& other) {
                return instance_dir(state.dirs, other.folder_name) == folder;
            });
            // Marked as ours before the record is saved away: whatever an interruption leaves of it from
            // then on is removed at the next start. A link or a file in its place is simply removed below.
            if (remove_folder) removal = InstanceFolderRemoval::begin(folder);
        }
        // A failed save keeps the files, and the folder is the player's again.
        if (auto saved = save_instances(state.dirs, *instances); !saved) {
            if (removal) removal->cancel();
            return error(saved.error());
        }
        // Out of the way at once: a new instance can take the name while the files go.
        if (removal) removal->move_aside(state.dirs, state.uuids());
        remaining = clone_instance_list(*instances);
    }

    // The files go with no lock held, so the list, the settings and other instances answer meanwhile.
    if (remove_folder) {
        const fs::path& left = removal ? removal->path() : folder;
        // A link goes itself, never what it points to. The record is gone either way; what could not be
        // removed is named, so the player knows what is left.
        if (auto removed_files = remove_tree(left, state.platform.removing_folder); !removed_files) {
            return error(removed.name + " was removed from the list, but its folder " + utf8_lossy(left.native()) +
                         " could not be fully deleted: " + removed_files.error());
        }
    }
    return remaining;
}

Result<Instance> duplicate_instance(AppState& state, std::string instance_id) {
    // Held to the end: the source is not deleted while it is copied.
    auto held = hold_instance(state, instance_id, InstanceJob::duplicate);
    if (!held) return error(held.error());
    const Instance& source = held->record;

    // The copy is made in a work folder and takes its own name only when complete; on any way out before
    // that the work folder goes with everything in it, so no half copy is ever left.
    auto work = make_new_instance_work_folder(state.dirs, kDuplicateWorkPrefix);
    if (!work) return error(work.error());

    // Every file or none: a duplicate that misses one fails with what could not be copied.
    const fs::path from = instance_dir(state.dirs, source.folder_name);
    for (const char* entry : {"mods", "config", "resourcepacks", "shaderpacks"}) {
        std::error_code ec;
        if (!fs::exists(from / entry, ec)) continue;
        auto copied = copy_regular_files(from, from / entry, work->path(), from, OnCopyProblem::stop);
        if (copied.problem) return error(*copied.problem);
    }

    Instance copy = clone_instance(source);
    copy.name = source.name + " Copy";
    auto folder = place_new_instance_folder(state.dirs, *work, copy.name, state.uuids());
    if (!folder) return error(folder.error());
    copy.folder_name = std::move(*folder);
    copy.id = new_instance_id(state.uuids());
    copy.last_played.clear();
    copy.created_at = now_rfc3339(state.clock());

    // A failed save takes the copy out of the list and its folder away: nobody plays in, or adds to, a
    // copy that no store names.
    if (auto saved = record_new_instance(state, copy); !saved) return error(saved.error());
    return copy;
}

Result<Unit> open_instance_folder(AppState& state, std::string instance_id, std::optional<std::string> sub_folder) {
    // The folder it opens is made first: not in an instance that is being deleted.
    auto held = hold_instance(state, instance_id, InstanceJob::write);
    if (!held) return error(held.error());
    fs::path target = instance_dir(state.dirs, held->record.folder_name);
    if (sub_folder && !sub_folder->empty()) {
        if (auto checked = read_page_path("folder to open", *sub_folder, PagePath::typed); !checked)
            return error(checked.error());
        // A world's folder name is a name on this system: only "/" descends.
        auto joined = safe_join(target, *sub_folder, PathSeparators::local);
        if (!joined) return error("Invalid folder name");
        target = std::move(*joined);
    }
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return error("Could not create " + utf8_lossy(target.native()) + ": " + ec.message());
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
