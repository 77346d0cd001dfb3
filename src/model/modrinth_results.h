/*
 * Result records for search, content installation and modpack import. Each has a `JsonRecord`
 * specialisation that pairs camelCase JSON names with member pointers through `field`.
 * `ModrinthSearchResult` nests a vector of `ModrinthSearchHit`, and `ImportResult` embeds an
 * `Instance` from model/instance.h. None of these mappings uses the `required_field` or
 * `defaulted_field` forms seen in other records.
 */
#pragma once
// Answers of the search, content installation and modpack import commands.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "model/instance.h"
#include "model/json_record.h"

namespace vorn {

struct ModrinthSearchHit {
    std::string id;
    std::string slug;
    std::string title;
    std::string description;
    std::string icon_url;
    // Counts start at zero and are unsigned 64-bit.
    std::uint64_t downloads = 0;
    std::uint64_t followers = 0;
    std::vector<std::string> categories;
    std::string project_type;
    std::string author;
    std::vector<std::string> versions;

    bool operator==(const ModrinthSearchHit&) const = default;
};

struct ModrinthSearchResult {
    std::vector<ModrinthSearchHit> hits;
    // Stored on its own, not computed from `hits.size()`.
    std::uint64_t total = 0;

    bool operator==(const ModrinthSearchResult&) const = default;
};

struct ContentInstallResult {
    std::vector<std::string> installed;
    std::vector<std::string> warnings;

    bool operator==(const ContentInstallResult&) const = default;
};

struct ImportResult {
    // Held by value, so the whole instance is written inside the result.
    Instance instance;
    std::uint64_t files_downloaded = 0;
    std::uint64_t overrides_copied = 0;
    std::vector<std::string> warnings;

    bool operator==(const ImportResult&) const = default;
};

// Each snake_case member maps to a camelCase key, for example `icon_url` to "iconUrl".
template <>
struct JsonRecord<ModrinthSearchHit> {
    using H = ModrinthSearchHit;
    static constexpr std::string_view name = "ModrinthSearchHit";
    static constexpr auto fields =
        std::make_tuple(field("id", &H::id), field("slug", &H::slug), field("title", &H::title),
                        field("description", &H::description), field("iconUrl", &H::icon_url),
                        field("downloads", &H::downloads), field("followers", &H::followers),
                        field("categories", &H::categories), field("projectType", &H::project_type),
                        field("author", &H::author), field("versions", &H::versions));
};

template <>
struct JsonRecord<ModrinthSearchResult> {
    static constexpr std::string_view name = "ModrinthSearchResult";
    // "hits" is written as an array of `ModrinthSearchHit` records.
    static constexpr auto fields = std::make_tuple(field("hits", &ModrinthSearchResult::hits),
                                                   field("total", &ModrinthSearchResult::total));
};

template <>
struct JsonRecord<ContentInstallResult> {
    static constexpr std::string_view name = "ContentInstallResult";
    static constexpr auto fields = std::make_tuple(field("installed", &ContentInstallResult::installed),
                                                   field("warnings", &ContentInstallResult::warnings));
};

template <>
struct JsonRecord<ImportResult> {
    using R = ImportResult;
    static constexpr std::string_view name = "ImportResult";
    // The counters map to "filesDownloaded" and "overridesCopied".
    static constexpr auto fields =
        std::make_tuple(field("instance", &R::instance), field("filesDownloaded", &R::files_downloaded),
                        field("overridesCopied", &R::overrides_copied), field("warnings", &R::warnings));
};

}  // namespace vorn
