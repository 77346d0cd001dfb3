/*
 * Reads fields from service JSON answers without throwing: a lookup yields null for a non-object
 * or a missing key, and each typed reader treats a value of the wrong kind as absent. Integer
 * readers refuse values that do not fit 64 signed bits, and lifetimes are clamped for date
 * arithmetic. redact_secrets cleans service text before it is shown, and parse_answer parses a
 * body without exceptions.
 */
#include "auth/service_json.h"

#include <algorithm>
#include <limits>

namespace vorn::auth {

// Example: 10^12 becomes kMaxLifetimeSeconds, and -5 stays -5.
std::int64_t clamp_lifetime(std::int64_t seconds) {
    return std::clamp(seconds, -kMaxLifetimeSeconds, kMaxLifetimeSeconds);
}

static const Json* member(const Json& answer, std::string_view key) {
    if (!answer.is_object()) return nullptr;
    auto it = answer.find(key);
    return it == answer.end() ? nullptr : &*it;
}

const std::string* text_at(const Json& answer, std::string_view key) {
    const Json* v = member(answer, key);
    // The pointer points into `answer` and is valid only while that value lives unchanged.
    return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

std::string text_or(const Json& answer, std::string_view key, std::string_view fallback) {
    const std::string* t = text_at(answer, key);
    return t ? *t : std::string(fallback);
}

std::optional<std::int64_t> signed_integer_at(const Json& answer, std::string_view key) {
    const Json* v = member(answer, key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        // An unsigned value above the largest int64 yields nothing rather than wrapping to a
        // negative number.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return std::nullopt;
}

std::int64_t lifetime_at(const Json& answer, std::string_view key, std::int64_t fallback) {
    return clamp_lifetime(signed_integer_at(answer, key).value_or(fallback));
}

std::uint64_t device_code_interval(const Json& answer) {
    const Json* v = member(answer, "interval");
    // A number with a fraction or exponent, such as 6.0, is not an integer here and falls back to
    // 5.
    if (!v || !v->is_number_integer()) return 5;  // absent, fraction, exponent, other kinds
    if (!v->is_number_unsigned() && v->get<std::int64_t>() < 0) return 5;
    auto u = v->get<std::uint64_t>();
    // Negative values and 0 to 5 all give 5, so the interval is never below 5; for example 3 gives
    // 5 and 8 stays 8.
    return u >= 6 ? u : 5;
}

std::string redact_secrets(std::string text, std::initializer_list<std::string_view> secrets) {
    static constexpr std::string_view kMark = "[REDACTED]";
    for (std::string_view secret : secrets) {
        if (secret.empty()) continue;
        // The search resumes after the inserted mark, so a secret that also occurs inside
        // "[REDACTED]" is not matched again and the loop ends.
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kMark.size())) {
            text.replace(at, secret.size(), kMark);
        }
    }
    return text;
}

std::optional<Json> parse_answer(std::string_view body) {
    // With exceptions off, invalid JSON comes back as a discarded value, which is turned into null
    // here.
    Json parsed = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace vorn::auth
