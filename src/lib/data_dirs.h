#pragma once
// The launcher's five data folders, resolved and created once at start-up.
#include <filesystem>

#include "base/result.h"
#include "platform/known_folders.h"

namespace vorn {

struct DataDirs {
    std::filesystem::path root;       // the product folder: store files live here
    std::filesystem::path game;       // shared game files (versions, libraries, assets)
    std::filesystem::path instances;  // one folder per instance
    std::filesystem::path runtimes;   // Java runtimes the launcher installed
    std::filesystem::path backups;    // configuration backups
};

// The folders under the user's data folder (the profile's ".local/share" when that is unknown),
// each created with its missing parents. The root is kept private to the user (0700): its stores
// hold secrets. Errors: "Unable to determine local app data directory", "Failed creating {path}: {error}".
Result<DataDirs> init_data_dirs(const KnownFolders& folders);

// The data root as text for the front end; bytes that are not UTF-8 become U+FFFD.
std::string path_text_lossy(const std::filesystem::path& path);

}  // namespace vorn
