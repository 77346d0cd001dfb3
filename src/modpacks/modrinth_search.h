#pragma once
// One page of Modrinth search results for the Mods and Modpacks screens.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "model/modrinth_results.h"

namespace vorn {

struct AppState;

struct ModrinthSearchQuery {
    std::string query;
    std::string project_type;  // "mod" when empty
    std::string loader;
    std::string game_version;
    std::string category;
    std::uint32_t offset = 0;
};

// The search address under `api_root`: the query, the facets as compact JSON (both percent-encoded),
// 24 hits from `offset`, most downloaded first.
std::string modrinth_search_url(const std::string& api_root, const ModrinthSearchQuery& query);

// One hit of the answer; members missing or of another type take their defaults, `searched_type`
// standing in for a missing "project_type".
ModrinthSearchHit modrinth_hit_from_json(const nlohmann::json& hit, const std::string& searched_type);

// The whole answer; a body of another shape gives no hits and a total of 0.
ModrinthSearchResult modrinth_search_result_from_json(const nlohmann::json& body,
                                                      const std::string& searched_type);

// Command modrinth_search.
Result<ModrinthSearchResult> modrinth_search(AppState& state, std::string query, std::string project_type,
                                             std::string loader, std::string game_version,
                                             std::string category, std::uint32_t offset);

}  // namespace vorn
