#pragma once
// The companion mod's archives: the table of game lines, which archive a game version needs, where an
// archive file is looked for, and which version of each line is installed. Lookup only: nothing here
// downloads or writes.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/data_dirs.h"
#include "model/visuals_state.h"

namespace vorn {

struct VisualsLine {
    std::string_view game_line;
    std::string_view jar_name;
    std::string_view default_version;  // assumed when the archive is there but no record says otherwise
};

// Every consumer walks the lines in this order.
inline constexpr std::array<VisualsLine, 2> kVisualsLines{{
    {"1.21.11", "VornVisuals-1.21.11.jar", "2.0.0"},
    {"26.x", "VornVisuals-26.x.jar", "1.0.0"},
}};

inline constexpr std::string_view kEmbeddedVisualsJarName = "VornVisuals-26.x.jar";
inline constexpr std::string_view kBundledModsFolder = "bundled_mods";
inline constexpr std::string_view kNotInstalled = "Not installed";

// "VornVisuals-1.21.11.jar" for exactly "1.21.11", "VornVisuals-26.x.jar" when the part before the first
// "." is a number of 26 or more (one leading "+" allowed), else none. White space around is ignored.
std::optional<std::string> jar_for_mc_version(std::string_view mc_version);

// The running executable's path, or none when it cannot be resolved. The functions below take it as a
// parameter so that tests can place the executable's folders where they like.
std::optional<std::filesystem::path> running_executable();

// The first "bundled_mods" archive named `jar_name`: under the data root, beside the executable, then two
// levels above the executable's folder. A candidate counts only when it is not a directory and both the
// file (links followed) and the folder holding it belong to this user or root and are writable by
// nobody else: the archive is copied into the game.
std::optional<std::filesystem::path> bundled_jar_path(
    const DataDirs& dirs, std::string_view jar_name,
    const std::optional<std::filesystem::path>& executable = running_executable());

// Whether the archive can be supplied: from the data root's or the executable's "bundled_mods" folder (not
// the one two levels up), or, for the 26.x archive, from the bytes built into the program.
bool bundled_jar_available(const DataDirs& dirs, std::string_view jar_name,
                           const std::optional<std::filesystem::path>& executable = running_executable());

// "visuals_versions.json"; a missing, unreadable or damaged file reads as no records.
LocalVisualsState load_visuals_state(const DataDirs& dirs);

// Game line -> installed version, or "Not installed", for both lines.
std::map<std::string, std::string> local_visuals_state(
    const DataDirs& dirs, const std::optional<std::filesystem::path>& executable = running_executable());

}  // namespace vorn
