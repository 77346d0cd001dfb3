/*
 * Builds the Modrinth search address from a query, fetches it, and turns the JSON answer into one
 * page of hits. modrinth_search packs its arguments into a ModrinthSearchQuery,
 * modrinth_search_url turns that into facets and paging parameters, and
 * modrinth_search_result_from_json reads the answer leniently. Missing or mistyped members become
 * defaults rather than errors. The project type defaults to "mod" both when the address is built
 * and when hits lack their own type.
 */
#include "modpacks/modrinth_search.h"

#include "lib/app_state.h"
#include "lib/text_case.h"
#include "modpacks/modrinth_api.h"
#include "net/url.h"

namespace vorn {

namespace {

// Kept as text because it is appended straight into the address; the offset the caller passes
// moves in steps of this size.
constexpr std::string_view kPageSize = "24";

std::string project_type_or_default(const std::string& project_type) {
    return project_type.empty() ? "mod" : project_type;
}

// "all" is the screens' "no filter"; the comparison is exact, so "All" filters.
bool is_filter(const std::string& value) {
    return !value.empty() && value != "all";
}

// Counts only a non-negative integer; a negative or fractional number is 0.
std::optional<std::uint64_t> count_value(const nlohmann::json& value) {
    // Unsigned is tried first so that a count above the signed range is still read whole.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

std::optional<std::uint64_t> count_member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    return it == object.end() ? std::nullopt : count_value(*it);
}

std::vector<std::string> string_elements(const nlohmann::json& object, const char* key) {
    std::vector<std::string> texts;
    if (!object.is_object()) return texts;
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return texts;
    for (const auto& element : *it) {
        if (element.is_string()) texts.push_back(element.get<std::string>());
    }
    return texts;
}

// Each facet is its own one-element inner array. For example, an empty type, loader "Fabric" and
// game version "1.20.1" give [["project_type:mod"],["categories:fabric"],["versions:1.20.1"]].
std::string facets_json(const ModrinthSearchQuery& query, const std::string& project_type) {
    auto facets = nlohmann::json::array();
    auto add = [&](std::string facet) { facets.push_back(nlohmann::json::array({std::move(facet)})); };
    add("project_type:" + project_type);
    // The loader is sent as a lowercased category, and only for mods and modpacks; other project
    // types ignore it.
    if ((project_type == "mod" || project_type == "modpack") && is_filter(query.loader)) {
        add("categories:" + unicode_lower(query.loader));
    }
    if (is_filter(query.game_version)) add("versions:" + query.game_version);
    if (is_filter(query.category)) add("categories:" + unicode_lower(query.category));
    // Compact output (indent -1). Invalid UTF-8 in a filter is replaced rather than thrown on.
    return facets.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string modrinth_search_url(const std::string& api_root, const ModrinthSearchQuery& query) {
    const auto project_type = project_type_or_default(query.project_type);
    std::string url = api_root + "/search?query=" + percent_encode(query.query);
    url += "&facets=" + percent_encode(facets_json(query, project_type));
    // The limit is fixed at kPageSize; only the offset changes from one page to the next.
    url += "&limit=" + std::string(kPageSize) + "&offset=" + std::to_string(query.offset);
    url += "&index=downloads";
    return url;
}

ModrinthSearchHit modrinth_hit_from_json(const nlohmann::json& hit, const std::string& searched_type) {
    ModrinthSearchHit result;
    // "project_id" is preferred, and "id" is read only when it is absent or not a string; with
    // neither, the id stays empty.
    const auto* id = json_string_member(hit, "project_id");
    if (id == nullptr) id = json_string_member(hit, "id");
    if (id != nullptr) result.id = *id;
    result.slug = json_string_or(hit, "slug");
    result.title = json_string_or(hit, "title");
    result.description = json_string_or(hit, "description");
    result.icon_url = json_string_or(hit, "icon_url");
    result.downloads = count_member(hit, "downloads").value_or(0);
    // "follows" is read first, with "followers" as the second name.
    auto followers = count_member(hit, "follows");
    if (!followers) followers = count_member(hit, "followers");
    result.followers = followers.value_or(0);
    result.categories = string_elements(hit, "categories");
    result.project_type = json_string_or(hit, "project_type", searched_type);
    result.author = json_string_or(hit, "author");
    result.versions = string_elements(hit, "versions");
    return result;
}

ModrinthSearchResult modrinth_search_result_from_json(const nlohmann::json& body,
                                                      const std::string& searched_type) {
    ModrinthSearchResult result;
    // A non-object body gives a total of 0 and no hits, not an error.
    if (!body.is_object()) return result;
    result.total = count_member(body, "total_hits").value_or(0);
    auto hits = body.find("hits");
    // A missing or non-array "hits" still keeps the total read above.
    if (hits != body.end() && hits->is_array()) {
        for (const auto& hit : *hits) result.hits.push_back(modrinth_hit_from_json(hit, searched_type));
    }
    return result;
}

Result<ModrinthSearchResult> modrinth_search(AppState& state, std::string query, std::string project_type,
                                             std::string loader, std::string game_version,
                                             std::string category, std::uint32_t offset) {
    ModrinthSearchQuery search{std::move(query),        std::move(project_type), std::move(loader),
                               std::move(game_version), std::move(category),     offset};
    auto answer =
        modrinth_get(*state.http, modrinth_search_url(modrinth_api_root(state.endpoints()), search));
    if (!answer.body) {
        // Only when no answer came at all is the text prefixed; other failures pass the body's
        // error as it stands.
        if (answer.no_answer) return error("Modrinth search failed: " + answer.body.error());
        return error(answer.body.error());
    }
    // The defaulted type is passed again, so hits without their own "project_type" get "mod" when
    // the caller gave an empty type.
    return modrinth_search_result_from_json(*answer.body, project_type_or_default(search.project_type));
}

}  // namespace vorn
