#pragma once
// The places the launcher keeps for itself, where nothing the player names may be written.
#include <filesystem>
#include <vector>

#include "lib/data_dirs.h"

namespace vorn {

// Whether `path` is one of the launcher's own places: the data root, or anything in it outside the
// instance folders (the store files with their temporary and set-aside copies, the game files,
// runtimes, backups, companion archives and update staging, and the "instances" folder itself), or
// anything in one of `private_folders` (such as the token key's folder). Inside an instance's folder
// is the player's. Paths are compared resolved (links, "..", "//" followed), and the path and each of
// its folders also by device and inode, so a link or a second mount of a folder does not get around it.
bool is_launcher_own_path(const DataDirs& dirs, const std::vector<std::filesystem::path>& private_folders,
                          const std::filesystem::path& path);

}  // namespace vorn
