#pragma once
// Putting the companion mod ("Vorn Visuals") into an instance's mods folder, or taking it out.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "model/instance.h"
#include "net/http_client.h"
#include "net/service_endpoints.h"
#include "visuals/visuals_archives.h"

namespace vorn {

// Modrinth's project id of Fabric API, which the companion mod needs.
inline constexpr std::string_view kFabricApiProjectId = "P7dR8mSH";

// Removes the companion files from the instance's mods folder and, when `enabled`, puts back the
// archive for its game line together with Fabric API (looked up on Modrinth when the folder has none).
Status install_visuals_mod(const HttpClient& http, const ServiceEndpoints& endpoints, const DataDirs& dirs,
                           const Instance& instance, bool enabled);
// The same with the service addresses of the environment (VORN_MODRINTH_URL), else the defaults.
Status install_visuals_mod(const HttpClient& http, const DataDirs& dirs, const Instance& instance,
                           bool enabled);

// A file whose lower-cased name is at least 10 characters, begins with "fabric-api" and ends with ".jar".
bool has_fabric_api_jar(const std::filesystem::path& folder);

// The first element of a Modrinth version's "files" that is an object with "primary": true.
std::optional<nlohmann::json> first_primary_file(const nlohmann::json& files);

}  // namespace vorn
