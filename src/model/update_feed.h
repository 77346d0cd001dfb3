#pragma once
// The update feed as read: the launcher item and one companion-mod item per game line. Only ever read.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/json_record.h"

namespace vorn {

struct RemoteLauncherAsset {
    std::string version;
    std::string url;
    std::vector<std::string> parts;
    std::string sha256;
    std::uint64_t size_bytes = 0;

    bool operator==(const RemoteLauncherAsset&) const = default;
};

struct RemoteModAsset {
    std::string version;
    std::string file_name;
    std::string url;
    std::vector<std::string> parts;
    std::string sha256;
    std::uint64_t size_bytes = 0;

    bool operator==(const RemoteModAsset&) const = default;
};

struct RemoteUpdateManifest {
    std::uint32_t schema_version = 1;
    std::string channel = "stable";
    bool mandatory = true;  // a feed that does not say counts as mandatory
    std::string updated_at;
    std::vector<std::string> release_notes;
    std::optional<RemoteLauncherAsset> launcher;  // may be absent or null
    std::map<std::string, RemoteModAsset> mods;   // by game line

    bool operator==(const RemoteUpdateManifest&) const = default;
};

template <>
struct JsonRecord<RemoteLauncherAsset> {
    using A = RemoteLauncherAsset;
    static constexpr std::string_view name = "RemoteLauncherAsset";
    static constexpr auto fields =
        std::make_tuple(required_field("version", &A::version), defaulted_field("url", &A::url),
                        defaulted_field("parts", &A::parts), required_field("sha256", &A::sha256),
                        defaulted_field("sizeBytes", &A::size_bytes));
};

template <>
struct JsonRecord<RemoteModAsset> {
    using A = RemoteModAsset;
    static constexpr std::string_view name = "RemoteModAsset";
    static constexpr auto fields =
        std::make_tuple(required_field("version", &A::version), required_field("fileName", &A::file_name),
                        defaulted_field("url", &A::url), defaulted_field("parts", &A::parts),
                        required_field("sha256", &A::sha256), defaulted_field("sizeBytes", &A::size_bytes));
};

template <>
struct JsonRecord<RemoteUpdateManifest> {
    using M = RemoteUpdateManifest;
    static constexpr std::string_view name = "RemoteUpdateManifest";
    // `launcher` is the one field that both has a default and accepts null.
    static constexpr auto fields = std::make_tuple(
        defaulted_field("schemaVersion", &M::schema_version), defaulted_field("channel", &M::channel),
        defaulted_field("mandatory", &M::mandatory), defaulted_field("updatedAt", &M::updated_at),
        defaulted_field("releaseNotes", &M::release_notes), defaulted_field("launcher", &M::launcher),
        defaulted_field("mods", &M::mods));
};

}  // namespace vorn
