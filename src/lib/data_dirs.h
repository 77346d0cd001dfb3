#pragma once
// The launcher's five data folders, resolved and created once at start-up.
#include <filesystem>
#include <string_view>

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

// Where the folders are: under the user's data folder (the profile's ".local/share" when that is
// unknown). Touches no file. Error: "Unable to determine local app data directory".
Result<DataDirs> locate_data_dirs(const KnownFolders& folders);

// Creates the root with its missing parents, private to the user (0700): its stores hold secrets. An
// existing root is left as it is. Error: "Failed creating {path}: {error}".
Status create_data_root(const DataDirs& dirs);

// Makes an existing root that is open to others private again, and creates the four folders below it.
// Error: "Failed creating {path}: {error}".
Status create_data_subfolders(const DataDirs& dirs);

// The three steps above in one.
Result<DataDirs> init_data_dirs(const KnownFolders& folders);

// The file in the root whose lock a launcher process holds while it uses the data folder.
inline constexpr std::string_view kDataFolderLockFile = "launcher.lock";

// The data root as text for the front end; bytes that are not UTF-8 become U+FFFD.
std::string path_text_lossy(const std::filesystem::path& path);

}  // namespace vorn
