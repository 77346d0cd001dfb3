/*
 * Plain records that are turned to and from JSON through JsonRecord field lists. An
 * UpdateCheckResult carries feed status together with zero or more UpdateItem entries, and an
 * UpdateInstallResult reports what an installation changed. Every member here is declared with
 * field(), never with required_field or defaulted_field as the feed and state records are. The
 * camelCase strings in each tuple are the JSON keys.
 */
#pragma once
// Answers of the update check and the update installation.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/json_record.h"

namespace vorn {

// One change that can be installed. It holds the same download data as RemoteLauncherAsset and
// RemoteModAsset (url, parts, sha256, size) and adds the current and new version side by side.
struct UpdateItem {
    std::string kind;
    std::string target;
    std::string display_name;
    std::string current_version;
    std::string new_version;
    std::string file_name;
    std::string url;
    std::vector<std::string> parts;
    std::string sha256;
    std::uint64_t size_bytes = 0;

    bool operator==(const UpdateItem&) const = default;
};

// The defaulted == compares every member, including the optional error and the items in their
// order. Two results that list the same items in a different order are therefore unequal.
struct UpdateCheckResult {
    bool configured = false;
    std::string feed_url;
    bool reachable = false;
    std::optional<std::string> error;
    bool update_available = false;
    bool mandatory = false;
    std::string current_launcher_version;
    std::map<std::string, std::string> installed_mods;  // game line -> installed version
    std::vector<std::string> release_notes;
    std::string updated_at;
    std::vector<UpdateItem> items;

    bool operator==(const UpdateCheckResult&) const = default;
};

// Both name lists are ordered vectors. Equality holds only when they match element by element and
// in the same order.
struct UpdateInstallResult {
    std::vector<std::string> updated_mods;
    std::vector<std::string> synced_instances;
    bool launcher_relaunching = false;
    std::string message;

    bool operator==(const UpdateInstallResult&) const = default;
};

template <>
struct JsonRecord<UpdateItem> {
    using U = UpdateItem;
    static constexpr std::string_view name = "UpdateItem";
    // The tuple order sets the key order for UpdateItem. sizeBytes is read into a 64-bit count, so
    // sizes above 4 GiB fit.
    static constexpr auto fields = std::make_tuple(
        field("kind", &U::kind), field("target", &U::target), field("displayName", &U::display_name),
        field("currentVersion", &U::current_version), field("newVersion", &U::new_version),
        field("fileName", &U::file_name), field("url", &U::url), field("parts", &U::parts),
        field("sha256", &U::sha256), field("sizeBytes", &U::size_bytes));
};

template <>
struct JsonRecord<UpdateCheckResult> {
    using U = UpdateCheckResult;
    static constexpr std::string_view name = "UpdateCheckResult";
    // error is the only std::optional member of this record, so it is the only key here that can
    // carry no value.
    static constexpr auto fields =
        std::make_tuple(field("configured", &U::configured), field("feedUrl", &U::feed_url),
                        field("reachable", &U::reachable), field("error", &U::error),
                        field("updateAvailable", &U::update_available), field("mandatory", &U::mandatory),
                        field("currentLauncherVersion", &U::current_launcher_version),
                        field("installedMods", &U::installed_mods), field("releaseNotes", &U::release_notes),
                        field("updatedAt", &U::updated_at), field("items", &U::items));
};

template <>
struct JsonRecord<UpdateInstallResult> {
    using U = UpdateInstallResult;
    static constexpr std::string_view name = "UpdateInstallResult";
    static constexpr auto fields = std::make_tuple(
        field("updatedMods", &U::updated_mods), field("syncedInstances", &U::synced_instances),
        field("launcherRelaunching", &U::launcher_relaunching), field("message", &U::message));
};

}  // namespace vorn
