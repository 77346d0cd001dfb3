/*
 * Translates between a modpack index's "dependencies" object and an instance's game version and
 * loader, in both directions. Both directions use one table of dependency keys. Reading takes the
 * first table entry present as a string. Writing adds the key of the one entry that matches the
 * instance's loader, so the table's order also decides which loader wins when an index lists
 * several.
 */
#include "modpacks/mrpack_format.h"

#include <array>

#include "lib/data_dirs.h"

namespace vorn {
namespace {

struct LoaderKey {
    const char* key;
    const char* loader;
};
// Order matters: mrpack_loader returns the first key found, so an index naming both
// "fabric-loader" and "forge" is read as fabric.
constexpr std::array<LoaderKey, 4> kLoaderKeys{{
    {"fabric-loader", "fabric"},
    {"quilt-loader", "quilt"},
    {"neoforge", "neoforge"},
    {"forge", "forge"},
}};

}  // namespace

std::string default_mrpack_name(const std::optional<std::string>& name,
                                const std::filesystem::path& archive) {
    if (name) return *name;
    // A path such as "packs/" has an empty file name and so no stem, and the fixed name is used;
    // "packs/Cool.mrpack" gives "Cool".
    auto stem = archive.filename().empty() ? std::filesystem::path() : archive.stem();
    if (!stem.empty()) return path_text_lossy(stem);
    return "Modrinth Pack";
}

std::optional<std::string> first_string_in_array(const nlohmann::json* array) {
    if (array == nullptr || !array->is_array()) return std::nullopt;
    for (const auto& element : *array) {
        // Non-string elements are passed over, so [null, "a", "b"] gives "a".
        if (element.is_string()) return element.get<std::string>();
    }
    return std::nullopt;
}

std::pair<std::string, std::string> mrpack_loader(const nlohmann::json& dependencies) {
    if (dependencies.is_object()) {
        for (const auto& [key, loader] : kLoaderKeys) {
            auto found = dependencies.find(key);
            if (found != dependencies.end() && found->is_string()) return {loader, found->get<std::string>()};
        }
    }
    return {"vanilla", ""};
}

std::string mrpack_game_version(const nlohmann::json& dependencies) {
    if (dependencies.is_object()) {
        auto found = dependencies.find("minecraft");
        // An empty "minecraft" string counts as missing and gets the default, like an absent key.
        if (found != dependencies.end() && found->is_string() &&
            !found->get_ref<const std::string&>().empty())
            return found->get<std::string>();
    }
    return "1.21.4";
}

nlohmann::json mrpack_index_for(const Instance& instance) {
    nlohmann::json dependencies = nlohmann::json::object();
    dependencies["minecraft"] = instance.mc_version;
    // The table's loader names all differ, so at most one key is added. "quilt" with version
    // "0.26" adds "quilt-loader": "0.26"; "vanilla" or any loader not in the table adds none.
    for (const auto& [key, loader] : kLoaderKeys) {
        if (instance.loader == loader) dependencies[key] = instance.loader_version;
    }
    // nlohmann's objects keep their members in byte order of the names, the order the index is written in.
    return nlohmann::json{
        {"formatVersion", 1},
        {"game", "minecraft"},
        {"versionId", "1.0.0"},
        {"name", instance.name},
        {"summary", instance.summary},
        {"files", nlohmann::json::array()},
        {"dependencies", std::move(dependencies)},
    };
}

}  // namespace vorn
