#include "platform/known_folders.h"

#include <cstdlib>

namespace vorn {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

KnownFolders KnownFolders::from_environment() {
    KnownFolders folders;
    folders.user_profile = absolute_env("HOME");
    folders.roaming_app_data = folders.user_profile;
    // Unset XDG_DATA_HOME leaves this empty; the data folders then fall back to the profile's
    // ".local/share", which is the same place.
    folders.local_app_data = absolute_env("XDG_DATA_HOME");
    folders.config_home = absolute_env("XDG_CONFIG_HOME");
    if (!folders.config_home && folders.user_profile) {
        folders.config_home = *folders.user_profile / ".config";
    }
    return folders;
}

}  // namespace vorn
