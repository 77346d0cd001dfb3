#pragma once
// The companion mod ("Vorn Visuals"): which archive suits a game version, and putting it into an
// instance's mods folder.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "model/instance.h"
#include "net/http_client.h"

namespace vorn {

// "VornVisuals-1.21.11.jar" for exactly "1.21.11", "VornVisuals-26.x.jar" when the part before the first
// "." is a number of 26 or more (one leading "+" allowed), else none. White space around is ignored.
std::optional<std::string> jar_for_mc_version(std::string_view mc_version);

// Removes the companion files from the instance's mods folder and, when `enabled`, puts back the
// archive for its game line together with Fabric API.
Status install_visuals_mod(const HttpClient& http, const DataDirs& dirs, const Instance& instance, bool enabled);

}  // namespace vorn
