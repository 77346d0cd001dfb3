#pragma once
// Finding Java runtimes on this machine and choosing one for a game version.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "java/java_probe.h"
#include "model/catalogue.h"

namespace vorn {

struct AppState;
struct DataDirs;
struct JavaSearchPlaces;
class ProcessStarter;

// The Java major a game version needs: 8, 17, 21 or 25.
std::uint32_t required_java_major(std::string_view mc_version);

// The runtime a launch uses: the instance's own Java path when it probes, else the best detected
// runtime of at least the required major. Blocking (scans and probes).
Result<JavaRuntimeInfo> resolve_java_for_launch(AppState& state, std::string_view mc_version,
                                                std::string_view explicit_java_path);
Result<JavaRuntimeInfo> resolve_java_for_launch(const DataDirs& dirs, const JavaSearchPlaces& places,
                                                ProcessStarter& processes, std::string_view mc_version,
                                                std::string_view explicit_java_path);

// A runtime found at `java`. Its `path` keeps the real bytes, which is what starts it; bytes that are
// not UTF-8 become U+FFFD only where it is written as JSON (the list in Settings, console lines).
JavaRuntimeInfo java_runtime_info(const std::filesystem::path& java, const JavaProbe& probe, bool managed);

// The file an instance's own Java path names, resolved once so that the probe and the game's start
// (which runs in the instance folder) use the same file: a relative path counts from the launcher's
// working folder, a bare name is looked up in PATH. Nothing for an empty text or a name not on PATH.
std::optional<std::filesystem::path> explicit_java_executable(std::string_view java_path);

// Candidates in the order found, each file once: a path whose lower-cased text was seen, or that leads
// (links followed) to a file already taken, is left out.
struct JavaCandidates {
    struct Candidate {
        std::filesystem::path path;
        bool managed = false;
    };
    std::vector<Candidate> list;
    std::set<std::string> keys;
    std::set<std::pair<dev_t, ino_t>> files;
};

// Takes `path` when it names a regular file (links followed) whose key is new and that no earlier
// candidate leads to (Debian's /usr/bin/java, /bin/java and the JDK's own bin/java are one runtime);
// the first place that names a file decides its path and whether it counts as managed.
void add_java_candidate(JavaCandidates& candidates, const std::filesystem::path& path, bool managed);

// Every usable runtime in the runtimes folder and the given places, probed one at a time, highest
// major first (a managed one first among equals). Never fails. Blocking.
std::vector<JavaRuntimeInfo> detect_java_runtimes(const DataDirs& dirs, const JavaSearchPlaces& places,
                                                  ProcessStarter& processes);

// The runtimes of `state` (its runtimes folder and its search places).
std::vector<JavaRuntimeInfo> detect_java_runtimes(AppState& state);

// Files named "java" (any ASCII case) at most `max_depth` levels below `root`, in walk order; links are
// not followed, and a folder that cannot be read (for whatever reason) is skipped while the walk goes on.
std::vector<std::filesystem::path> find_java_files(const std::filesystem::path& root, int max_depth);

}  // namespace vorn
