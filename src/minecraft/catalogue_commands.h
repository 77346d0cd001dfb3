#pragma once
// Catalogue commands: game versions and loader versions, answered from the remote lists.
#include <string>
#include <vector>

#include "base/result.h"
#include "model/catalogue.h"

namespace vorn {

struct AppState;

Result<std::vector<GameVersionEntry>> get_minecraft_versions(AppState& state);
Result<std::vector<std::string>> get_loader_versions(AppState& state, std::string loader,
                                                     std::string mc_version);

}  // namespace vorn
