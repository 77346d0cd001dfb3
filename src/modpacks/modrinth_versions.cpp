/*
 * Builds the version-list address of a Modrinth project, fetches it, and picks a file and its hash
 * out of a version. find_modrinth_versions drives the lookup by calling the local attempt step
 * with looser and looser filters. Each step builds its address with modrinth_versions_url and
 * fetches it with fetch_modrinth_versions. A set of addresses already asked is shared across
 * steps, so no address is requested twice. primary_file and version_file_hash then read one chosen
 * version.
 */
#include "modpacks/modrinth_versions.h"

#include <set>

#include "modpacks/modrinth_api.h"
#include "net/url.h"

namespace vorn {

namespace {

// A one-element JSON array by plain concatenation, percent-encoded.
std::string one_element_filter(const std::string& value) {
    // For example "fabric" becomes the percent-encoded form of ["fabric"].
    return percent_encode("[\"" + value + "\"]");
}

bool is_game_version_filter(const std::string& game_version) {
    return !game_version.empty() && game_version != "all";
}

// "1.21.4" gives "1.21"; none when the text has fewer than two parts or already is its line.
std::optional<std::string> major_minor(const std::string& game_version) {
    // Traced: "1.21.4" finds dots at 1 and 4 and gives "1.21". "1.21" has no second dot, so substr
    // keeps the whole text, which equals the input, and gives none. "1" has no dot and gives none.
    auto first = game_version.find('.');
    if (first == std::string::npos) return std::nullopt;
    auto second = game_version.find('.', first + 1);
    auto line = game_version.substr(0, second);
    if (line == game_version) return std::nullopt;
    return line;
}

}  // namespace

std::string modrinth_versions_url(const std::string& api_root, const std::string& project_id,
                                  const std::string& game_version, const std::string& loader) {
    std::string url = api_root + "/project/" + percent_encode(project_id) + "/version";
    std::vector<std::string> filters;
    // "vanilla" means no loader filter at all.
    if (!loader.empty() && loader != "all" && loader != "vanilla") {
        filters.push_back("loaders=" + one_element_filter(loader));
    }
    if (is_game_version_filter(game_version)) {
        filters.push_back("game_versions=" + one_element_filter(game_version));
    }
    // The first filter opens the query with "?", and each later one follows "&".
    for (std::size_t i = 0; i < filters.size(); ++i) url += (i == 0 ? "?" : "&") + filters[i];
    return url;
}

Result<ModrinthVersionList> fetch_modrinth_versions(const HttpClient& client, const std::string& url) {
    auto answer = modrinth_get(client, url);
    // The client's error text is passed on unprefixed.
    if (!answer.body) return error(answer.body.error());
    ModrinthVersionList versions;
    if (answer.body->is_array()) {
        for (auto& version : *answer.body) versions.push_back(std::move(version));
    }
    return versions;
}

Result<ModrinthVersionList> find_modrinth_versions(const HttpClient& client, const std::string& api_root,
                                                   const std::string& project_id,
                                                   const std::string& game_version, const std::string& loader,
                                                   bool allow_fallback) {
    // Addresses can repeat. For example, with no game version and loader "vanilla", the first step
    // and the final ("all", "") step both build the bare address, so the second one is skipped.
    std::set<std::string> asked;
    ModrinthVersionList versions;
    // Each step runs only while nothing has been found; an address already asked gave nothing then.
    auto attempt = [&](const std::string& version_filter, const std::string& loader_filter) -> Status {
        // Once a step has found versions, every later step does nothing.
        if (!versions.empty()) return ok_status();
        auto url = modrinth_versions_url(api_root, project_id, version_filter, loader_filter);
        // insert reports false for an address already asked; that address gave an empty list
        // before.
        if (!asked.insert(url).second) return ok_status();
        auto fetched = fetch_modrinth_versions(client, url);
        if (!fetched) return error(fetched.error());
        versions = std::move(fetched).value();
        return ok_status();
    };

    if (auto status = attempt(game_version, loader); !status) return error(status.error());
    // The major.minor step and the any-version step apply only when a real game version was asked.
    // Without one, the first step already had no version filter.
    if (is_game_version_filter(game_version)) {
        if (auto line = major_minor(game_version)) {
            if (auto status = attempt(*line, loader); !status) return error(status.error());
        }
        if (allow_fallback) {
            if (auto status = attempt("all", loader); !status) return error(status.error());
        }
    }
    // With an empty loader, this step would repeat the any-version step.
    if (allow_fallback && !loader.empty()) {
        if (auto status = attempt("all", ""); !status) return error(status.error());
    }
    // This can still be empty when every step found nothing; that is not an error.
    return versions;
}

std::optional<nlohmann::json> primary_file(const nlohmann::json& version) {
    if (!version.is_object()) return std::nullopt;
    auto files = version.find("files");
    if (files == version.end() || !files->is_array() || files->empty()) return std::nullopt;
    for (const auto& file : *files) {
        if (file.is_object()) {
            auto primary = file.find("primary");
            // Only a boolean true counts as primary; a string "true" does not.
            if (primary != file.end() && primary->is_boolean() && primary->get<bool>()) return file;
        }
    }
    // The first element is returned even if it is not an object.
    return files->front();
}

std::optional<std::string> version_file_hash(const nlohmann::json& file, const char* kind) {
    if (!file.is_object()) return std::nullopt;
    auto hashes = file.find("hashes");
    if (hashes == file.end()) return std::nullopt;
    const auto* digest = json_string_member(*hashes, kind);
    if (digest == nullptr) return std::nullopt;
    return *digest;
}

}  // namespace vorn
