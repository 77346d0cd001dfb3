/*
 * Declares the stored instance record and the creation request, with their JSON forms. Reading an
 * Instance demands the six identifying keys. Every later key falls back to its member initialiser,
 * so a file lacking any of them still loads with that default. CreateInstanceInput demands four
 * texts and holds none for an optional key that is absent or null. The clone functions return
 * plain copies.
 */
#pragma once
// A game instance as stored in "instances.json", and what the front end sends to create one.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/json_record.h"
#include "model/launcher_settings.h"

namespace vorn {

struct Instance {
    std::string id;
    std::string name;
    std::string folder_name;
    std::string mc_version;
    std::string loader;
    std::string loader_version;
    std::string source;
    std::string source_id;
    std::string icon;
    std::string summary;
    // An absent ramMb reads as 4096, because defaulted fields keep the initialiser.
    std::uint32_t ram_mb = 4096;
    // Both defaults come from default_jvm_preset() and default_resolution(). An absent key keeps
    // whatever these return when the record is built.
    std::string jvm_preset = default_jvm_preset();
    std::string resolution = default_resolution();
    std::string java_path;
    std::string account_id;
    bool prepared = false;
    bool vorn_visuals = false;
    std::uint64_t playtime_minutes = 0;
    std::string last_played;  // RFC 3339, empty when never launched
    std::string created_at;   // RFC 3339

    bool operator==(const Instance&) const = default;
};

// The argument `input` of create_instance; what none becomes is the creation command's choice.
struct CreateInstanceInput {
    std::string name;
    std::string mc_version;
    std::string loader;
    std::string loader_version;
    // None when ramMb is absent or null. A present number must fit in 32 bits.
    std::optional<std::uint32_t> ram_mb;
    std::optional<std::string> icon;
    std::optional<std::string> summary;
    std::optional<bool> vorn_visuals;

    bool operator==(const CreateInstanceInput&) const = default;
};

Instance clone_instance(const Instance& instance);
std::vector<Instance> clone_instance_list(const std::vector<Instance>& instances);

template <>
struct JsonRecord<Instance> {
    using I = Instance;
    static constexpr std::string_view name = "Instance";
    // An array form must give at least the six required fields in this order. The defaulted tail
    // may stop after any of them.
    static constexpr auto fields = std::make_tuple(
        required_field("id", &I::id), required_field("name", &I::name),
        required_field("folderName", &I::folder_name), required_field("mcVersion", &I::mc_version),
        required_field("loader", &I::loader), required_field("loaderVersion", &I::loader_version),
        defaulted_field("source", &I::source), defaulted_field("sourceId", &I::source_id),
        defaulted_field("icon", &I::icon), defaulted_field("summary", &I::summary),
        defaulted_field("ramMb", &I::ram_mb), defaulted_field("jvmPreset", &I::jvm_preset),
        defaulted_field("resolution", &I::resolution), defaulted_field("javaPath", &I::java_path),
        defaulted_field("accountId", &I::account_id), defaulted_field("prepared", &I::prepared),
        defaulted_field("vornVisuals", &I::vorn_visuals),
        defaulted_field("playtimeMinutes", &I::playtime_minutes),
        defaulted_field("lastPlayed", &I::last_played), defaulted_field("createdAt", &I::created_at));
};

template <>
struct JsonRecord<CreateInstanceInput> {
    using C = CreateInstanceInput;
    static constexpr std::string_view name = "CreateInstanceInput";
    // In array form, read_array lets only defaulted fields run short. So an array must hold all
    // eight entries, with null for an optional field that has no value.
    static constexpr auto fields = std::make_tuple(
        required_field("name", &C::name), required_field("mcVersion", &C::mc_version),
        required_field("loader", &C::loader), required_field("loaderVersion", &C::loader_version),
        optional_field("ramMb", &C::ram_mb), optional_field("icon", &C::icon),
        optional_field("summary", &C::summary), optional_field("vornVisuals", &C::vorn_visuals));
};

}  // namespace vorn
