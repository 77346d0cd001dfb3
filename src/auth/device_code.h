#pragma once
// Reading the identity platform's answers of the device-code sign-in. No requests here.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "auth/ms_identity.h"
#include "auth/service_json.h"
#include "base/result.h"

namespace vorn::auth {

// What a device-code answer grants, before it becomes a pending sign-in.
struct DeviceCodeGrant {
    std::string device_code;
    std::string user_code;
    std::string verification_uri;
    std::uint64_t interval = 5;
    std::int64_t lifetime_seconds = 900;  // clamped
};

// The device-code answer, or the message that ends `begin_ms_login`.
Result<DeviceCodeGrant> read_device_code_answer(const Json& answer);

// A refusal of the token endpoint while the user has not finished: one of "pending", "slow_down",
// "expired", "denied", "error", with the text shown to the user.
struct PollStatus {
    std::string status;
    std::string message;
};

// Status for an "error" text of the token endpoint (compared byte for byte).
std::string poll_status_for_error(std::string_view error);

// One answer of the token endpoint during a device-code sign-in: a refusal, or the tokens.
Result<std::variant<PollStatus, MicrosoftTokens>> read_device_token_answer(const Json& answer);

// One answer of the token endpoint to a refresh grant; `previous_refresh` stays when none is handed out.
Result<MicrosoftTokens> read_refresh_answer(const Json& answer, const std::string& previous_refresh);

}  // namespace vorn::auth
