#pragma once
// The worlds of an instance: the folders of its "saves" folder.
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "model/instance_content.h"

namespace vorn {

// One entry per folder in "saves" (a link counts when it leads to a folder inside the instance folder),
// sorted by name: its size is the sum of the regular files below it (links not followed), its date the
// folder's own time in local time as "Mar 07, 2025 09:41" ("Unknown" when unreadable). A missing or
// unreadable "saves" gives none; a world that cannot be read whole fails with "Could not read <path>: <why>".
Result<std::vector<WorldInfo>> list_worlds(const DataDirs& dirs, std::string_view folder_name);

}  // namespace vorn
