/*
 * Shared plumbing for the Modrinth calls: the API root built from the configured endpoint, a GET
 * whose failure is split into no answer or a bad answer, and string readers for JSON members that
 * never throw.
 */
#include "modpacks/modrinth_api.h"

namespace vorn {

std::string modrinth_api_root(const ServiceEndpoints& endpoints) {
    return endpoints.modrinth + "/v2";
}

ModrinthAnswer modrinth_get(const HttpClient& client, const std::string& url) {
    auto fetched = client.fetch(HttpRequest::get(url));
    if (!fetched.outcome.ok()) {
        // no_answer is set only for a Send failure; any other failed outcome still carries its
        // error text, with no_answer false.
        return {error(fetched.outcome.error), fetched.outcome.failure == HttpOutcome::Failure::Send};
    }
    return {fetched.response.json(), false};
}

const std::string* json_string_member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return nullptr;
    // The pointer points into `object` and stays valid only while that JSON value lives and is
    // left unchanged.
    return it->get_ptr<const std::string*>();
}

std::string json_string_or(const nlohmann::json& object, const char* key, std::string fallback) {
    const auto* text = json_string_member(object, key);
    return text ? *text : std::move(fallback);
}

}  // namespace vorn
