/*
 * Five instance-folder commands and their registration. The listing commands only look up the
 * folder name. The changing commands hold the instance as a write job and take the folder name
 * from the held record. The hold lasts until the function returns, since the result object lives
 * that long. Any lookup or hold failure passes its text on as the error.
 */
#include "minecraft/content_commands.h"

#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "lib/instance_jobs.h"
#include "lib/instance_lookup.h"
#include "lib/page_paths.h"
#include "minecraft/content_files.h"
#include "minecraft/worlds.h"

namespace vorn {

// The commands that change files reserve the instance for their write, so a delete never takes the
// folder from under them and never leaves them writing into a folder no record names.

Result<std::vector<InstanceFile>> get_instance_files(AppState& state, std::string instance_id, std::string kind) {
    // Reading needs no hold; a folder deleted meanwhile yields whatever the listing finds.
    auto folder = find_instance_folder_name(state, instance_id);
    if (!folder) return error(folder.error());
    return list_content_files(state.dirs, *folder, kind);
}

Result<std::string> toggle_mod_file(AppState& state, std::string instance_id, std::string kind, std::string file_name,
                                    bool enable) {
    // The folder name comes from the held record, not from a separate lookup.
    auto held = hold_instance(state, instance_id, InstanceJob::write);
    if (!held) return error(held.error());
    return toggle_content_file(state.dirs, held->record.folder_name, kind, file_name, enable);
}

Result<Unit> remove_mod_file(AppState& state, std::string instance_id, std::string kind, std::string file_name) {
    auto held = hold_instance(state, instance_id, InstanceJob::write);
    if (!held) return error(held.error());
    return delete_content_file(state.dirs, held->record.folder_name, kind, file_name);
}

Result<std::vector<WorldInfo>> get_instance_worlds(AppState& state, std::string instance_id) {
    auto folder = find_instance_folder_name(state, instance_id);
    if (!folder) return error(folder.error());
    return list_worlds(state.dirs, *folder);
}

Result<std::uint64_t> copy_local_mods(AppState& state, std::string instance_id, std::string kind,
                                      std::vector<std::string> source_paths) {
    // Every path is checked before the first file is copied.
    for (const auto& source : source_paths) {
        // A bad path fails the command before any file is copied and before the instance is
        // reserved.
        if (auto checked = read_page_path("file to copy", source, PagePath::chosen); !checked)
            return error(checked.error());
    }
    // The reservation is taken only after every path has passed.
    auto held = hold_instance(state, instance_id, InstanceJob::write);
    if (!held) return error(held.error());
    return copy_content_files(state.dirs, held->record.folder_name, kind, source_paths);
}

void register_content_commands(Dispatcher& dispatcher) {
    // Each list gives the argument keys in the order of the parameters after the state.
    dispatcher.add("get_instance_files", {"instanceId", "kind"}, &get_instance_files);
    dispatcher.add("toggle_mod_file", {"instanceId", "kind", "fileName", "enable"}, &toggle_mod_file);
    dispatcher.add("remove_mod_file", {"instanceId", "kind", "fileName"}, &remove_mod_file);
    dispatcher.add("get_instance_worlds", {"instanceId"}, &get_instance_worlds);
    dispatcher.add("copy_local_mods", {"instanceId", "kind", "sourcePaths"}, &copy_local_mods);
}

}  // namespace vorn
