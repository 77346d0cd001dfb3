#pragma once
// The commands that create and change instances: creation (instance_creation.h), editing, deletion,
// duplication and showing the folder.
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "model/instance.h"

namespace vorn {

class Dispatcher;
struct AppState;

// Replaces the record with the same id, exactly as sent, and saves the list. "Instance not found".
Result<Instance> update_instance(AppState& state, Instance updated);

// Removes the record and, when asked, its folder; answers the list. Refused while its game runs or any
// other job works on it (lib/instance_jobs.h); one that another call is removing answers as gone. The
// folder is marked, the store saved, and the folder moved aside to a removal work name under the
// instances lock; the files then go with no lock held. A failed save keeps the folder. The folder goes
// only when no remaining record maps to it; a folder that is a link goes as a link. Files that cannot all
// be removed answer an error naming the folder left behind; the record stays removed.
Result<std::vector<Instance>> delete_instance(AppState& state, std::string instance_id, bool delete_files);

// A new instance named "<name> Copy" with copies of the regular files of the source's "mods",
// "config", "resourcepacks" and "shaderpacks" (links and empty folders are not copied). The source cannot
// be deleted meanwhile; the copy is complete or there is none (no record, no folder).
Result<Instance> duplicate_instance(AppState& state, std::string instance_id);

// Shows the instance folder, or a folder inside it, in the file manager, creating it first.
// `sub_folder` descends at "/" only ("\" is part of a folder's name here); anything that would leave
// the instance folder answers "Invalid folder name".
Result<Unit> open_instance_folder(AppState& state, std::string instance_id, std::optional<std::string> sub_folder);

// create_instance, update_instance, delete_instance, duplicate_instance, open_instance_folder
void register_instance_commands(Dispatcher& dispatcher);

}  // namespace vorn
