#pragma once
// Folders and files the launcher makes for its own use get their modes outright, whatever the umask: a
// group-writable "bundled_mods" folder (umask 002) would make the trust rule refuse every archive in it.
#include <sys/types.h>

#include <filesystem>

#include "base/result.h"

namespace vorn {

inline constexpr mode_t kOwnFolderMode = 0755;
inline constexpr mode_t kOwnFileMode = 0644;

// mkdir -p where every folder it creates gets exactly `mode` (a chmod after the mkdir); folders that
// already exist stay as they are. The error is the system's text.
Status create_own_folders(const std::filesystem::path& dir, mode_t mode = kOwnFolderMode);

// create_own_folders, and a folder of ours that already exists but is writable by group or others (made
// by an older build under a loose umask) loses those write bits. A folder of another owner is left alone.
Status ensure_own_folder(const std::filesystem::path& dir);

}  // namespace vorn
