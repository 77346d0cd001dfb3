#pragma once
// The places outside the launcher's own runtimes folder where Java runtimes are looked for, resolved
// once from the environment and injected, so tests never see this machine's runtimes.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/known_folders.h"

namespace vorn {

struct JavaSearchPlaces {
    // $JAVA_HOME as given (not trimmed), when it is set and valid UTF-8.
    std::optional<std::string> java_home;
    // Folders whose runtimes sit one or two folders down (vendor install folders and the like).
    std::vector<std::filesystem::path> vendor_roots;
    // The game's own runtime folder ($HOME/.minecraft/runtime), walked deep.
    std::optional<std::filesystem::path> game_runtime;
    // The folders of PATH in order; empty and relative entries are left out, since they would name
    // whatever folder the launcher happens to run in.
    std::vector<std::filesystem::path> path_dirs;

    // The real places: JAVA_HOME, the system's install folders, then "Programs/Eclipse Adoptium",
    // "Programs/Microsoft" and "Kesmir/runtimes" under `data_parent` (the folder that holds the
    // data root), $HOME/.minecraft/runtime and PATH.
    static JavaSearchPlaces from_environment(const KnownFolders& folders, const std::filesystem::path& data_parent,
                                             const std::function<const char*(const char*)>& getenv_fn = nullptr);
};

// PATH's folders in order, without empty and relative entries.
std::vector<std::filesystem::path> absolute_path_dirs(std::string_view path_value);

}  // namespace vorn
