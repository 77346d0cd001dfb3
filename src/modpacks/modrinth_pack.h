#pragma once
// Installing a Modrinth modpack project as a new instance.
#include <string>

#include "base/result.h"
#include "model/modrinth_results.h"

namespace vorn {

struct AppState;

// Command modrinth_install_pack: the project's first version's archive, downloaded into a fresh private
// folder and imported; the new record is appended and saved.
Result<ImportResult> modrinth_install_pack(AppState& state, std::string project_id);

}  // namespace vorn
