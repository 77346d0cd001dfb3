/*
 * Records that map each game line to the companion-mod archive stored as installed for it, with
 * JsonRecord field lists for reading and writing that state.
 */
#pragma once
// "visuals_versions.json": which companion-mod archive is installed for each game line.
#include <map>
#include <string>
#include <tuple>

#include "model/json_record.h"

namespace vorn {

struct InstalledModRecord {
    std::string version;
    std::string sha256;
    std::string updated_at;  // RFC 3339

    bool operator==(const InstalledModRecord&) const = default;
};

struct LocalVisualsState {
    std::map<std::string, InstalledModRecord> mods;  // by game line

    bool operator==(const LocalVisualsState&) const = default;
};

template <>
struct JsonRecord<InstalledModRecord> {
    using R = InstalledModRecord;
    static constexpr std::string_view name = "InstalledModRecord";
    // Only version is required. A record without sha256 or updatedAt still reads, and those
    // members keep their defaults.
    static constexpr auto fields =
        std::make_tuple(required_field("version", &R::version), defaulted_field("sha256", &R::sha256),
                        defaulted_field("updatedAt", &R::updated_at));
};

template <>
struct JsonRecord<LocalVisualsState> {
    static constexpr std::string_view name = "LocalVisualsState";
    // mods is defaulted, so a file with no "mods" key reads as an empty map.
    static constexpr auto fields = std::make_tuple(defaulted_field("mods", &LocalVisualsState::mods));
};

}  // namespace vorn
