/*
 * Fetches and parses the game version manifest and a loader's version list, skipping malformed
 * items instead of failing. Transport and parse failures become errors. A wrong JSON shape is an
 * error for the manifest but an empty list for loader versions.
 */
#include "minecraft/version_lists.h"

#include "net/url.h"

namespace vorn {

namespace {

// Cap on the loader versions kept; the check after each push stops at exactly 25 and drops the
// rest of the answer.
constexpr std::size_t kMaxLoaderVersions = 25;

}  // namespace

Result<std::vector<GameVersionEntry>> fetch_version_manifest(const HttpClient& client,
                                                             const ServiceEndpoints& endpoints) {
    // The status is not looked at; a failure before any answer is a Send failure.
    auto fetched = client.fetch(HttpRequest::get(endpoints.version_manifest + "/mc/game/version_manifest_v2.json"));
    const HttpOutcome& outcome = fetched.outcome;
    // Only a failure to send gets the manifest prefix. Other outcome failures return their own
    // text unchanged.
    if (outcome.failure == HttpOutcome::Failure::Send) {
        return error("Failed to fetch Mojang version manifest: " + outcome.error);
    }
    if (!outcome.ok()) return error(outcome.error);
    auto document = fetched.response.json();
    if (!document) return error(document.error());
    if (!document->is_object() || !document->contains("versions") || !(*document)["versions"].is_array()) {
        return error("Invalid Mojang manifest");
    }
    std::vector<GameVersionEntry> versions;
    for (const auto& item : (*document)["versions"]) {
        // Items lacking a string "id" or "url" are skipped. A missing type becomes "release" and a
        // missing releaseTime an empty text.
        if (!item.is_object()) continue;
        auto id = item.find("id");
        auto url = item.find("url");
        if (id == item.end() || !id->is_string() || url == item.end() || !url->is_string()) continue;
        GameVersionEntry entry;
        entry.id = id->get<std::string>();
        entry.url = url->get<std::string>();
        auto type = item.find("type");
        entry.type = type != item.end() && type->is_string() ? type->get<std::string>() : "release";
        auto released = item.find("releaseTime");
        entry.release_time =
            released != item.end() && released->is_string() ? released->get<std::string>() : "";
        versions.push_back(std::move(entry));
    }
    return versions;
}

Result<std::vector<std::string>> fetch_loader_versions(const HttpClient& client,
                                                       const ServiceEndpoints& endpoints,
                                                       const std::string& loader,
                                                       const std::string& mc_version) {
    std::string url;
    if (loader == "fabric") {
        url = endpoints.fabric_meta + "/v2/versions/loader/" + percent_encode(mc_version);
    } else if (loader == "quilt") {
        url = endpoints.quilt_meta + "/v3/versions/loader/" + percent_encode(mc_version);
    } else {
        // Any other loader, including a differently cased name, yields an empty list without a
        // request.
        return std::vector<std::string>{};
    }
    auto fetched = client.fetch(HttpRequest::get(url));
    if (!fetched.outcome.ok()) return error(fetched.outcome.error);
    auto document = fetched.response.json();
    if (!document) return error(document.error());
    std::vector<std::string> versions;
    if (!document->is_array()) return versions;
    // Each item must hold a "loader" object with a string "version"; for example,
    // [{"loader":{"version":"0.15.0"}}] gives ["0.15.0"].
    for (const auto& item : *document) {
        if (!item.is_object()) continue;
        auto entry = item.find("loader");
        if (entry == item.end() || !entry->is_object()) continue;
        auto version = entry->find("version");
        if (version == entry->end() || !version->is_string()) continue;
        versions.push_back(version->get<std::string>());
        if (versions.size() == kMaxLoaderVersions) break;
    }
    return versions;
}

}  // namespace vorn
