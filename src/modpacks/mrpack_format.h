#pragma once
// The ".mrpack" modpack format: the index "modrinth.index.json" as read and as written.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "model/instance.h"

namespace vorn {

inline constexpr const char* kMrpackIndexName = "modrinth.index.json";

// `name` when given, else the archive's file stem, else "Modrinth Pack".
std::string default_mrpack_name(const std::optional<std::string>& name, const std::filesystem::path& archive);

// The first string element of a JSON array; none for anything else or when there is none.
std::optional<std::string> first_string_in_array(const nlohmann::json* array);

// The loader and its version from the index's "dependencies": the first of "fabric-loader",
// "quilt-loader", "neoforge", "forge" holding a string; ("vanilla", "") without one.
std::pair<std::string, std::string> mrpack_loader(const nlohmann::json& dependencies);

// The game version from "dependencies"."minecraft", "1.21.4" when it is missing or empty.
std::string mrpack_game_version(const nlohmann::json& dependencies);

// The index written for an instance: no files to download, the game version and at most one loader.
nlohmann::json mrpack_index_for(const Instance& instance);

}  // namespace vorn
