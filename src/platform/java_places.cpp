/*
 * Builds the list of places to search for Java runtimes from environment variables and fixed
 * folders. `from_environment` reads JAVA_HOME and PATH through an injected lookup, falling back to
 * the process environment, so tests can supply their own values. Vendor roots keep a fixed order:
 * the host's install folders first, then three folders under the data parent when one is given.
 */
#include "platform/java_places.h"

#include <cstdlib>

#include "base/utf8.h"
#include "platform/host.h"

namespace vorn {
namespace {

bool valid_utf8(std::string_view text) {
    // Steps one UTF-8 sequence at a time with `utf8_step`, and a single invalid step rejects the
    // whole string.
    for (std::size_t at = 0; at < text.size();) {
        Utf8Step step = utf8_step(text, at);
        if (!step.valid) return false;
        at += step.length;
    }
    return true;
}

}  // namespace

std::vector<std::filesystem::path> absolute_path_dirs(std::string_view path_value) {
    std::vector<std::filesystem::path> dirs;
    while (true) {
        // Each pass takes the text up to the next colon, or all that is left on the last pass.
        // Only pieces starting with '/' are kept: "/usr/bin::bin:/opt/x" gives /usr/bin and
        // /opt/x.
        auto colon = path_value.find(':');
        std::string_view dir = path_value.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') dirs.emplace_back(std::string(dir));
        if (colon == std::string_view::npos) break;
        path_value.remove_prefix(colon + 1);
    }
    return dirs;
}

JavaSearchPlaces JavaSearchPlaces::from_environment(const KnownFolders& folders,
                                                    const std::filesystem::path& data_parent,
                                                    const std::function<const char*(const char*)>& getenv_fn) {
    // A null `getenv_fn` means the real process environment.
    auto get = [&](const char* name) -> const char* { return getenv_fn ? getenv_fn(name) : std::getenv(name); };
    JavaSearchPlaces places;
    // A JAVA_HOME that is not valid UTF-8 is treated as unset.
    if (const char* home = get("JAVA_HOME"); home != nullptr && valid_utf8(home)) places.java_home = home;
    for (std::string_view folder : host::java_install_folders) places.vendor_roots.emplace_back(folder);
    if (!data_parent.empty()) {
        places.vendor_roots.push_back(data_parent / "Programs" / "Eclipse Adoptium");
        places.vendor_roots.push_back(data_parent / "Programs" / "Microsoft");
        places.vendor_roots.push_back(data_parent / "Kesmir" / "runtimes");
    }
    // The game runtime folder is set only when the roaming folder is known.
    if (folders.roaming_app_data) places.game_runtime = *folders.roaming_app_data / ".minecraft" / "runtime";
    if (const char* path = get("PATH"); path != nullptr) places.path_dirs = absolute_path_dirs(path);
    return places;
}

}  // namespace vorn
