#pragma once
// The commands on what lies in an instance folder. Each finds the instance (the first record with
// the id), copies its folder name, lets go of the instances lock and then works on the folder alone.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "model/instance_content.h"

namespace vorn {

class Dispatcher;
struct AppState;

Result<std::vector<InstanceFile>> get_instance_files(AppState& state, std::string instance_id, std::string kind);
Result<std::string> toggle_mod_file(AppState& state, std::string instance_id, std::string kind, std::string file_name,
                                    bool enable);
Result<Unit> remove_mod_file(AppState& state, std::string instance_id, std::string kind, std::string file_name);
Result<std::vector<WorldInfo>> get_instance_worlds(AppState& state, std::string instance_id);
Result<std::uint64_t> copy_local_mods(AppState& state, std::string instance_id, std::string kind,
                                      std::vector<std::string> source_paths);

// get_instance_files, toggle_mod_file, remove_mod_file, get_instance_worlds, copy_local_mods
void register_content_commands(Dispatcher& dispatcher);

}  // namespace vorn
