#pragma once
// The Microsoft identity platform's endpoints as the sign-in and the token refresh use them.
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::auth {

// Shown when a device-code answer names no page.
inline constexpr std::string_view kDeviceLoginPage = "https://www.microsoft.com/link";

// What a token grant hands out.
struct MicrosoftTokens {
    std::string access_token;
    std::string refresh_token;          // may be empty
    std::int64_t lifetime_seconds = 0;  // already clamped
};

// Percent-encodes `text` as one path segment: only unreserved characters stay as they are, so a tenant
// such as "../x" or "a/b?c" cannot reach another path or add a query.
std::string percent_encode_segment(std::string_view text);

// `origin` + "/" + tenant (one segment) + "/oauth2/v2.0/" + `leaf`.
std::string identity_endpoint(std::string_view origin, std::string_view tenant, std::string_view leaf);

}  // namespace vorn::auth
