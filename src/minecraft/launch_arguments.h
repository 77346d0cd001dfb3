#pragma once
// The game's Java command line: memory, collector flags, loader JVM arguments, class path, main class,
// game arguments with their placeholders, and quick play.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/catalogue.h"
#include "model/game_session.h"
#include "model/instance.h"

namespace vorn {

using PlaceholderMap = std::map<std::string, std::string>;

// Everything the command line is built from.
struct LaunchContext {
    Instance instance;
    GameSession session;
    JavaRuntimeInfo java;
    nlohmann::json version_document;
    std::optional<nlohmann::json> loader_profile;
    std::vector<std::string> class_path;  // the real bytes of each path
    std::string asset_index_id;
    std::string version_type;  // the manifest entry's type
    std::string client_id;
    std::optional<std::string> quick_play_server;
    std::filesystem::path game_dir;      // shared game files
    std::filesystem::path instance_dir;  // the game's working folder
};

inline constexpr std::string_view kDefaultMainClass = "net.minecraft.client.main.Main";

// Collector flags of a JVM preset ("velgar", "zgc", "low"); none for any other name.
std::vector<std::string> jvm_preset_flags(std::string_view preset, std::uint32_t java_major);

// Width and height from "WxH": split at lower-case "x"; no "x" gives the whole text and "1080".
std::pair<std::string, std::string> split_resolution(std::string_view resolution);

// Maximum and initial heap in MB: at least 1024; at most 32768 and 2048.
std::pair<std::uint32_t, std::uint32_t> heap_sizes(std::uint32_t ram_mb);

// The loader profile's main class, else the version document's, else the default.
std::string launch_main_class(const nlohmann::json& version_document, const std::optional<nlohmann::json>& profile);

PlaceholderMap launch_placeholders(const LaunchContext& context);

// Every "${key}" whose key is in the map replaced by its value, in one pass: a value is never
// scanned again, so a player name cannot smuggle in another placeholder. Unknown keys stay.
std::string substitute_placeholders(std::string_view text, const PlaceholderMap& placeholders);

// Everything after the program, in order.
std::vector<std::string> build_launch_arguments(const LaunchContext& context);

}  // namespace vorn
