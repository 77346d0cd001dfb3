#pragma once
// A walk through a player's folder that an unreadable entry never ends: an entry that cannot be looked at,
// or a folder that cannot be listed, is skipped and the walk goes on with the rest.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <limits>

namespace vorn {

// How far a walk goes.
struct WalkLimits {
    // Entries at most this many levels below the root (the root's own entries are level 1); none when < 1.
    int max_depth = std::numeric_limits<int>::max();
    // Asked for each folder met, after its visit: false leaves its entries out. Empty: every folder.
    std::function<bool(const std::filesystem::path&, const struct stat&)> enter;
};

// Calls `visit` with the path and the entry's own metadata (links not followed) for every entry below
// `root`, in the order each folder lists them, a folder's entries right after the folder itself. `root`
// is followed when it is a link; links below it are reported but never entered. A folder whose listing
// fails part-way keeps what it had listed.
void walk_folder(const std::filesystem::path& root,
                 const std::function<void(const std::filesystem::path&, const struct stat&)>& visit,
                 const WalkLimits& limits = {});

}  // namespace vorn
