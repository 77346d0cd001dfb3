/*
 * Finds the companion-mod archives on disk and reports which version of each game line is
 * installed. A game version is mapped to an archive name, and the candidate "bundled_mods" folders
 * are tried in a fixed order. The first archive that passes the ownership and permission check
 * wins. The installed report combines that availability with the records in the visuals store,
 * falling back to each line's default version. Nothing here writes a file.
 */
#include "visuals/visuals_archives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>

#include "lib/stores.h"
#include "lib/text_case.h"
#include "model/json_io.h"
#include "platform/executable_path.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Passes only when the owner is the effective user or root and neither the group nor the other
// write bit is set.
bool trusted_owner(const struct stat& st) {
    return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// An archive we may hand to the game: a regular file (no folder, pipe or device), and neither it nor its
// folder open to changes by another user.
bool trusted_archive(const fs::path& candidate) {
    std::error_code ec;
    // canonical follows every link, so the checks below apply to the real file and its real
    // folder. A missing file sets ec and fails here.
    fs::path resolved = fs::canonical(candidate, ec);
    if (ec) return false;
    struct stat file {};
    struct stat folder {};
    if (::stat(resolved.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
    if (::stat(resolved.parent_path().c_str(), &folder) != 0) return false;
    return trusted_owner(file) && trusted_owner(folder);
}

std::optional<fs::path> first_trusted(const DataDirs& dirs, std::string_view jar_name,
                                      const std::optional<fs::path>& executable, bool two_levels_up) {
    // The order is the data root, then the executable's folder, then the folder two levels above
    // it. For /opt/vorn/bin/vorn that gives /opt/vorn/bin and then /opt. For /bin/vorn the third
    // folder is skipped, because /bin's parent is "/".
    std::vector<fs::path> folders{dirs.root};
    if (executable && executable->has_parent_path()) {
        fs::path exe_folder = executable->parent_path();
        folders.push_back(exe_folder);
        // "/" has no parent, although std::filesystem answers "/" itself.
        if (two_levels_up && exe_folder.has_relative_path() && exe_folder.parent_path().has_relative_path()) {
            folders.push_back(exe_folder.parent_path().parent_path());
        }
    }
    for (const auto& folder : folders) {
        fs::path candidate = folder / kBundledModsFolder / jar_name;
        if (trusted_archive(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> jar_for_mc_version(std::string_view mc_version) {
    const std::string trimmed(trim_unicode_whitespace(mc_version));
    if (trimmed == "1.21.11") return "VornVisuals-1.21.11.jar";
    // Takes the part before the first "." (the whole text when there is none). For " 26.3 " the
    // trim gives "26.3" and the part is "26", so major is 26 and the 26.x archive is chosen. For
    // "1.20.1" the part is "1", which gives none. For "26a.1" from_chars stops at "a", the end
    // check fails, and so does a number too large for 32 bits.
    std::string_view first = std::string_view(trimmed).substr(0, trimmed.find('.'));
    if (first.starts_with('+')) first.remove_prefix(1);
    if (first.empty() || first.front() < '0' || first.front() > '9') return std::nullopt;
    std::uint32_t major = 0;
    auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), major);
    if (ec != std::errc() || end != first.data() + first.size()) return std::nullopt;
    if (major >= 26) return "VornVisuals-26.x.jar";
    return std::nullopt;
}

std::optional<fs::path> running_executable() {
    auto path = current_executable_path();
    if (!path) return std::nullopt;
    return *path;
}

std::optional<fs::path> bundled_jar_path(const DataDirs& dirs, std::string_view jar_name,
                                         const std::optional<fs::path>& executable) {
    return first_trusted(dirs, jar_name, executable, true);
}

bool bundled_jar_available(const DataDirs& dirs, std::string_view jar_name,
                           const std::optional<fs::path>& executable) {
    return first_trusted(dirs, jar_name, executable, false).has_value() ||
           jar_name == kEmbeddedVisualsJarName;
}

LocalVisualsState load_visuals_state(const DataDirs& dirs) {
    // Read as every store is: never through a link, never waiting on a pipe left in its place.
    auto text = read_store_text(dirs.root / kVisualsStateFile);
    if (!text) return {};
    auto state = read_json_text<LocalVisualsState>(*text);
    if (!state) return {};
    return std::move(state).value();
}

std::map<std::string, std::string> local_visuals_state(const DataDirs& dirs,
                                                       const std::optional<fs::path>& executable) {
    const LocalVisualsState state = load_visuals_state(dirs);
    std::map<std::string, std::string> report;
    // The 26.x line's archive name equals the embedded one, so that line is always available and
    // never reads "Not installed". A present 1.21.11 archive with no record reads "2.0.0".
    for (const auto& line : kVisualsLines) {
        const bool available = bundled_jar_available(dirs, line.jar_name, executable);
        auto record = state.mods.find(std::string(line.game_line));
        std::string_view installed =
            record != state.mods.end() ? std::string_view(record->second.version) : line.default_version;
        report[std::string(line.game_line)] = std::string(available ? installed : kNotInstalled);
    }
    return report;
}

}  // namespace vorn
