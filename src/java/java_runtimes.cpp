/*
 * Collects Java executables from the managed runtimes folder, JAVA_HOME, vendor folders, the
 * game's runtime folder and each PATH folder into one JavaCandidates set, probes each candidate
 * with "-version" and sorts the answers. Candidates are added in a fixed order, so the first place
 * that names a file decides whether it counts as managed. Launch resolution tries the player's
 * explicit path first, then an exact major match, then a newer major for games needing more than
 * 8. When nothing fits, it returns an error that lists the majors it found.
 */
#include "java/java_runtimes.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <system_error>

#include "java/java_install.h"
#include "java/java_probe.h"
#include "lib/app_state.h"
#include "lib/data_dirs.h"
#include "lib/list_orders.h"
#include "lib/text_case.h"
#include "platform/folder_walk.h"
#include "platform/host.h"
#include "platform/java_places.h"
#include "platform/process.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// std::equal with both ranges is false for different lengths, so "JAVA" matches "java" but "javaw"
// does not; only A–Z are folded, and other bytes must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The installer's work folders in the runtimes folder hold no complete runtime.
bool in_install_work_folder(const fs::path& runtimes, const fs::path& path) {
    // For a path inside a work folder, the first part here is that folder's name
    // (".jdk-21.partial-ab12/bin" gives ".jdk-21.partial-ab12"); an empty result means no relative
    // path exists, which counts as outside.
    auto relative = path.lexically_relative(runtimes);
    return !relative.empty() && is_java_install_work_folder(relative.begin()->native());
}

fs::path java_in(const fs::path& home) { return home / "bin" / std::string(host::java_executable); }

// Entries directly inside `dir` in listing order; nothing when it cannot be read.
std::vector<fs::directory_entry> list_dir(const fs::path& dir) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    // The first error ends the listing, keeping the entries read before it.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
    return entries;
}

bool is_real_dir(const fs::directory_entry& entry) {
    std::error_code ec;
    // is_directory follows links, so the link check is what keeps links to folders out.
    return entry.is_directory(ec) && !entry.is_symlink(ec);
}

// Files named "java" (any ASCII case) at most `max_depth` levels below `root`, in walk order; folders
// for which `enter` answers false are not looked into.
std::vector<fs::path> java_files_below(const fs::path& root, int max_depth,
                                       std::function<bool(const fs::path&, const struct stat&)> enter = {}) {
    std::vector<fs::path> found;
    // Detection takes what it can see: a folder that cannot be read only hides what is in it.
    (void)walk_folder(
        root,
        [&](const fs::path& path, const struct stat&) {
            // Only the last name is compared, so a folder named "java" is taken too;
            // add_java_candidate drops it later, because it is not a regular file.
            if (ascii_iequals(path.filename().native(), host::java_executable)) found.push_back(path);
        },
        WalkLimits{max_depth, std::move(enter), {}, {}});
    return found;
}

// A vendor folder: each folder directly inside holds a runtime, or folders that do.
void add_vendor_root(JavaCandidates& candidates, const fs::path& root) {
    for (const auto& entry : list_dir(root)) {
        if (!is_real_dir(entry)) continue;
        // Both depths are tried (root/jdk-17/bin/java and root/vendor/jdk-17/bin/java); a guess
        // that names no regular file costs one stat and is dropped.
        add_java_candidate(candidates, java_in(entry.path()), false);
        for (const auto& inner : list_dir(entry.path())) add_java_candidate(candidates, java_in(inner.path()), false);
    }
}

}  // namespace

std::uint32_t required_java_major(std::string_view id) {
    auto starts = [&](std::string_view prefix) { return id.substr(0, prefix.size()) == prefix; };
    // Worked cases: "1.8.9" and "1.9" give 8, "1.20.4" gives 17, "1.20.5" and "1.21.4" give 21,
    // "26.1" gives 25. The "26."/"27." test comes before the size-3 test, so "26." gives 25.
    if (id.size() < 3) return 8;
    if (starts("26.") || starts("27.")) return 25;
    if (id.size() == 3) return 8;
    if (starts("1.21")) return 21;
    if (id.size() >= 6 && (starts("1.20.5") || starts("1.20.6"))) return 21;
    if (starts("1.20") || starts("1.19") || starts("1.18") || starts("1.17")) return 17;
    return 8;
}

JavaRuntimeInfo java_runtime_info(const fs::path& java, const JavaProbe& probe, bool managed) {
    // The native path keeps the real bytes that start the runtime.
    return JavaRuntimeInfo{java.native(), probe.major, probe.version_text, managed};
}

std::optional<fs::path> explicit_java_executable(std::string_view java_path) {
    // The system would run the file named by the part before a NUL, which is not what was chosen.
    if (java_path.empty() || java_path.find('\0') != std::string_view::npos) return std::nullopt;
    std::string text(java_path);
    // A bare name such as "java" is searched in PATH; the match may itself be relative, which the
    // absolute step below fixes.
    if (text.find('/') == std::string::npos) {
        auto found = find_in_path(text);
        if (!found) return std::nullopt;
        text = found->native();  // PATH may hold relative folders too
    }
    std::error_code ec;
    // fs::absolute prepends the working folder without checking that the file exists; the probe is
    // what finds a missing file.
    fs::path absolute = fs::absolute(text, ec);
    if (ec) return std::nullopt;
    return absolute;
}

void add_java_candidate(JavaCandidates& candidates, const fs::path& path, bool managed) {
    struct stat info {};
    // stat follows links, so a dangling link or a folder is dropped without notice.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    std::string key = unicode_lower(path_text_lossy(path));
    if (candidates.keys.count(key) != 0) return;
    // The (device, inode) pair catches links: /usr/bin/java leading to a JDK's bin/java already
    // taken is refused. A refused path's key is not recorded, which is harmless, since it is
    // refused again the same way.
    if (!candidates.files.insert({info.st_dev, info.st_ino}).second) return;
    candidates.keys.insert(std::move(key));
    candidates.list.push_back({path, managed});
}

std::vector<fs::path> find_java_files(const fs::path& root, int max_depth) {
    return java_files_below(root, max_depth);
}

std::vector<JavaRuntimeInfo> detect_java_runtimes(const DataDirs& dirs, const JavaSearchPlaces& places,
                                                  ProcessStarter& processes) {
    JavaCandidates candidates;
    // Work folders are not looked into.
    auto not_work_folder = [&](const fs::path& folder, const struct stat&) {
        return !in_install_work_folder(dirs.runtimes, folder);
    };
    // The managed folder goes first, so a runtime there stays managed even when JAVA_HOME or PATH
    // also names it.
    for (const auto& java : java_files_below(dirs.runtimes, 5, not_work_folder))
        add_java_candidate(candidates, java, true);
    if (places.java_home) add_java_candidate(candidates, java_in(fs::path(*places.java_home)), false);
    for (const auto& root : places.vendor_roots) add_vendor_root(candidates, root);
    if (places.game_runtime) {
        for (const auto& java : find_java_files(*places.game_runtime, 6)) add_java_candidate(candidates, java, false);
    }
    for (const auto& dir : places.path_dirs) {
        add_java_candidate(candidates, dir / std::string(host::java_executable), false);
    }

    std::vector<JavaRuntimeInfo> runtimes;
    for (const auto& candidate : candidates.list) {
        // Probes run one after another, each with its own time limit; a candidate that fails is
        // dropped.
        auto probe = probe_java(processes, candidate.path);
        if (!probe) continue;
        runtimes.push_back(java_runtime_info(candidate.path, *probe, candidate.managed));
    }
    // The loops in resolve_java_for_launch rely on this order.
    sort_java_runtimes(runtimes);
    return runtimes;
}

std::vector<JavaRuntimeInfo> detect_java_runtimes(AppState& state) {
    // Without search places, only the runtimes folder is scanned.
    const auto& places = state.platform.java_places ? *state.platform.java_places : JavaSearchPlaces{};
    return detect_java_runtimes(state.dirs, places, *state.platform.processes);
}

Result<JavaRuntimeInfo> resolve_java_for_launch(const DataDirs& dirs, const JavaSearchPlaces& places,
                                                ProcessStarter& processes, std::string_view mc_version,
                                                std::string_view explicit_java_path) {
    // The player's choice is used as it is, whatever major the game wants.
    if (auto java = explicit_java_executable(trim_unicode_whitespace(explicit_java_path))) {
        // If the chosen file does not probe, detection continues instead of failing.
        if (auto probe = probe_java(processes, *java)) return java_runtime_info(*java, *probe, false);
    }

    std::uint32_t required = required_java_major(mc_version);
    auto runtimes = detect_java_runtimes(dirs, places, processes);
    for (const auto& runtime : runtimes) {
        // Because of the sort, a managed runtime wins among equal majors.
        if (runtime.major == required) return runtime;
    }
    // Newer runtimes run newer games; old games (Java 8) are not trusted to.
    if (required > 8) {
        for (const auto& runtime : runtimes) {
            // The list is sorted highest first, so this takes the highest major: needing 17 with
            // 25 and 21 present gives 25.
            if (runtime.major >= required) return runtime;
        }
    }

    std::string required_text = std::to_string(required);
    if (runtimes.empty()) {
        return error("No Java " + required_text + " runtime found. Click 'Install Java " + required_text +
                     "' in Settings \u2192 Java & Game (or let Vorn install it automatically).");
    }
    std::string found;
    for (const auto& runtime : runtimes) {
        if (!found.empty()) found += ", ";
        // Majors appear in sorted order and may repeat, as in "17, 17, 8".
        found += std::to_string(runtime.major);
    }
    return error("Java " + required_text + " is required for Minecraft " + std::string(mc_version) + ", but only Java " +
                 found + " was found.");
}

Result<JavaRuntimeInfo> resolve_java_for_launch(AppState& state, std::string_view mc_version,
                                                std::string_view explicit_java_path) {
    const auto& places = state.platform.java_places ? *state.platform.java_places : JavaSearchPlaces{};
    return resolve_java_for_launch(state.dirs, places, *state.platform.processes, mc_version, explicit_java_path);
}

}  // namespace vorn
