#include "modpacks/modrinth_api.h"

namespace vorn {

std::string modrinth_api_root(const ServiceEndpoints& endpoints) {
    return endpoints.modrinth + "/v2";
}

ModrinthAnswer modrinth_get(const HttpClient& client, const std::string& url) {
    std::string body;
    bool too_large = false;
    auto outcome = client.stream(HttpRequest::get(url), nullptr, [&](std::string_view chunk) {
        if (chunk.size() > kMaxAnswerBytes - body.size()) return !(too_large = true);
        body.append(chunk);
        return true;
    });
    // The same bound as every answer read into memory.
    if (too_large) {
        return {error("error reading response body: the answer is larger than " +
                      std::to_string(kMaxAnswerBytes >> 20) + " MiB"),
                false};
    }
    if (!outcome.ok()) {
        return {error(outcome.error), outcome.failure == HttpOutcome::Failure::Send};
    }
    HttpResponse response;
    response.body = std::move(body);
    return {response.json(), false};
}

const std::string* json_string_member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

std::string json_string_or(const nlohmann::json& object, const char* key, std::string fallback) {
    const auto* text = json_string_member(object, key);
    return text ? *text : std::move(fallback);
}

}  // namespace vorn
