#pragma once
// Reading the JSON answers of the sign-in services. Answers are generic values: a key whose value has
// another kind than expected counts as absent, and anything that is not an object has no keys.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorn::auth {

using Json = nlohmann::json;

// Longest lifetime we do date arithmetic with, either way: ten years. The services announce minutes or
// hours; anything beyond this is nonsense and would otherwise overflow the time type.
inline constexpr std::int64_t kMaxLifetimeSeconds = 10LL * 365 * 24 * 60 * 60;

std::int64_t clamp_lifetime(std::int64_t seconds);

// The string at `key` of an object, else null.
const std::string* text_at(const Json& answer, std::string_view key);

// The string at `key`, or `fallback` when it is absent or not a string.
std::string text_or(const Json& answer, std::string_view key, std::string_view fallback);

// A JSON integer that fits a signed 64-bit value (negative ones included).
std::optional<std::int64_t> signed_integer_at(const Json& answer, std::string_view key);

// "expires_in" by the services' rule: an integer that fits 64 signed bits, else `fallback`; always clamped.
std::int64_t lifetime_at(const Json& answer, std::string_view key, std::int64_t fallback);

// Polling interval of a device code: the service's value when it is a whole number of 6 or more, else 5.
std::uint64_t device_code_interval(const Json& answer);

// A service's text shown to the player, with every secret the request carried (tokens, device codes)
// replaced by "[REDACTED]", in case the service echoes it.
std::string redact_secrets(std::string text, std::initializer_list<std::string_view> secrets);

// Parses a whole answer body; null when it is not JSON.
std::optional<Json> parse_answer(std::string_view body);

}  // namespace vorn::auth
