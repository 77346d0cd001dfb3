#pragma once
// The user's well-known folders, resolved once from the environment and handed down, so tests can
// point every path at their own temporary tree.
#include <filesystem>
#include <optional>

namespace vorn {

struct KnownFolders {
    // Where per-user application data lives ($XDG_DATA_HOME; unset when that is not given).
    std::optional<std::filesystem::path> local_app_data;
    // Roaming application data; the game's own runtime folder sits under it ($HOME).
    std::optional<std::filesystem::path> roaming_app_data;
    // The user's home folder.
    std::optional<std::filesystem::path> user_profile;
    // Per-user configuration ($XDG_CONFIG_HOME, else $HOME/.config); the secret key lives under it.
    std::optional<std::filesystem::path> config_home;

    // Reads HOME, XDG_DATA_HOME and XDG_CONFIG_HOME. Relative or empty values count as unset,
    // as the XDG rules say.
    static KnownFolders from_environment();
};

}  // namespace vorn
