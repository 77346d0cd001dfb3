#pragma once
// Installing a Modrinth project (mod, resource pack or shader pack) into an instance, with its
// required dependencies as mods.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "model/instance.h"
#include "model/modrinth_results.h"
#include "net/http_client.h"
#include "net/verified_download.h"

namespace vorn {

struct AppState;

// What one command's installation steps share.
struct ContentInstallContext {
    const HttpClient& client;
    const DataDirs& dirs;
    std::string api_root;
    const Instance& instance;
    std::vector<std::string>& installed;
    std::vector<std::string>& warnings;
    std::set<std::string>& visited;  // version ids handled by this command
    DownloadOptions download;
};

// The folder of the instance a project type installs into: "shaderpacks", "resourcepacks", else "mods".
std::string content_folder_for(const std::string& project_type);

// One step: the version's primary file into the type's folder, then (at depth 0 and 1) its required
// dependencies, one after another, each as a mod at depth + 1. A dependency's lookup trouble becomes a
// warning; its own step's failure is not reported.
Status install_modrinth_content(ContentInstallContext& context, const nlohmann::json& version,
                                const std::string& project_type, std::uint8_t depth);

// Command modrinth_install_content.
Result<ContentInstallResult> modrinth_install_content(AppState& state, std::string project_id,
                                                      std::string instance_id);

}  // namespace vorn
