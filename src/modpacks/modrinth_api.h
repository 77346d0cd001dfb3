#pragma once
// What every Modrinth call shares: the API root and a GET whose body is read as JSON whatever the status.
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "net/http_client.h"
#include "net/service_endpoints.h"

namespace vorn {

// The service's version-2 interface, without a trailing "/".
std::string modrinth_api_root(const ServiceEndpoints& endpoints);

struct ModrinthAnswer {
    // The parsed body, or the client's error text (a failed request or a body that is not JSON).
    Result<nlohmann::json> body;
    // True when the request failed before any answer arrived.
    bool no_answer = false;
};

// GET on the shared client, no header added, status not looked at.
ModrinthAnswer modrinth_get(const HttpClient& client, const std::string& url);

// The member `key` of `object` when it is a string, else none.
const std::string* json_string_member(const nlohmann::json& object, const char* key);
// The member `key` of `object` when it is a string, else `fallback`.
std::string json_string_or(const nlohmann::json& object, const char* key, std::string fallback = {});

}  // namespace vorn
