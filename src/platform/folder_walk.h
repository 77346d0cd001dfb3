#pragma once
// A walk through a player's folder. It stays inside the folder (links below the root are reported, never
// entered; the root itself only when it leads to a folder inside `WalkLimits::within`), enters each
// folder once (by device and inode), and holds at most one descriptor whatever the depth: each folder's
// listing is read whole and closed before the walk descends. A problem (an entry that cannot be looked
// at, a folder that cannot be listed) does not stop the walk, but is answered, so that a caller whose
// result must be whole can fail instead of giving a wrong figure.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "base/result.h"

namespace vorn {

// How deep a walk goes before it gives up with an error. Real game data stays far shallower: worlds
// ("region", "DIM-1/region", "datapacks/<pack>/data/<namespace>/...") and resource packs
// ("assets/<namespace>/textures/block/...") are rarely more than 12 levels deep; 256 leaves a wide margin
// while a folder nested thousands deep is refused with a clear message instead of being half read.
inline constexpr int kWalkDepthCeiling = 256;

// How far a walk goes.
struct WalkLimits {
    // Entries at most this many levels below the root (the root's own entries are level 1); none when < 1.
    // Unlike `kWalkDepthCeiling`, what lies below this depth is left out without an error.
    int max_depth = std::numeric_limits<int>::max();
    // Asked for each folder met, after its visit: false leaves its entries out. Empty: every folder.
    std::function<bool(const std::filesystem::path&, const struct stat&)> enter;
    // When not empty, the root is entered only when it resolves (links followed) to this folder or a folder
    // inside it: a root that is, or passes through, a link out of it is left alone. Empty: the root is
    // followed wherever it leads.
    std::filesystem::path within;
    // Told of every problem met, not only the first: the entry's path (from the root as given) and why it,
    // and all below it, was left out. Empty: only the answer names the first.
    std::function<void(const std::filesystem::path&, const std::string&)> on_problem;
};

// Calls `visit` with the path and the entry's own metadata (links not followed) for every entry below
// `root`, in the order each folder lists them, a folder's entries right after the folder itself. A missing
// root, or one that is no folder, gives no entries and no error; an entry that disappears while the walk
// runs is passed over. Answers the first problem met ("<path>: <system text>", the path named from the
// root's own name on), or ok when every entry was seen.
Status walk_folder(const std::filesystem::path& root,
                   const std::function<void(const std::filesystem::path&, const struct stat&)>& visit,
                   const WalkLimits& limits = {});

// Whether `path` resolves (links followed) to `folder` or to something inside it; false when either
// cannot be resolved. The test a walk's root passes under `WalkLimits::within`.
bool resolves_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace vorn
