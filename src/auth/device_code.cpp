/*
 * Turns the identity platform's JSON answers for device-code sign-in and token refresh into
 * grants, poll statuses or tokens, and sends no requests. Each reader checks for an "error" field
 * first, then requires the fields it cannot do without and fills the rest with defaults.
 */
#include "auth/device_code.h"

namespace vorn::auth {

Result<DeviceCodeGrant> read_device_code_answer(const Json& answer) {
    // An error answer ends the sign-in with "code: description"; with no description the text ends
    // in ": ".
    if (const std::string* err = text_at(answer, "error")) {
        return error(*err + ": " + text_or(answer, "error_description", ""));
    }
    DeviceCodeGrant grant;
    const std::string* device_code = text_at(answer, "device_code");
    if (!device_code) return error("Missing device_code");
    const std::string* user_code = text_at(answer, "user_code");
    if (!user_code) return error("Missing user_code");
    grant.device_code = *device_code;
    grant.user_code = *user_code;
    // Missing optional fields fall back to the standard device login page, a 900-second lifetime
    // and whatever device_code_interval reads.
    grant.verification_uri = text_or(answer, "verification_uri", kDeviceLoginPage);
    grant.lifetime_seconds = lifetime_at(answer, "expires_in", 900);
    grant.interval = device_code_interval(answer);
    return grant;
}

std::string poll_status_for_error(std::string_view error) {
    if (error == "authorization_pending") return "pending";
    if (error == "slow_down") return "slow_down";
    if (error == "expired_token") return "expired";
    if (error == "access_denied") return "denied";
    return "error";
}

Result<std::variant<PollStatus, MicrosoftTokens>> read_device_token_answer(const Json& answer) {
    using Answer = std::variant<PollStatus, MicrosoftTokens>;
    if (const std::string* err = text_at(answer, "error")) {
        // A refusal is a successful result, not an error, so the caller keeps polling; its message
        // falls back to the raw error code.
        return Answer{PollStatus{poll_status_for_error(*err), text_or(answer, "error_description", *err)}};
    }
    const std::string* access = text_at(answer, "access_token");
    if (!access) return error("Missing Microsoft access_token");
    // A missing refresh token becomes empty here, and a missing lifetime becomes 3600 seconds.
    return Answer{MicrosoftTokens{*access, text_or(answer, "refresh_token", ""),
                                  lifetime_at(answer, "expires_in", 3600)}};
}

Result<MicrosoftTokens> read_refresh_answer(const Json& answer, const std::string& previous_refresh) {
    if (const std::string* err = text_at(answer, "error")) {
        const std::string* description = text_at(answer, "error_description");
        // redact_secrets is given the previous refresh token, so that token cannot appear in the
        // returned message.
        return error(redact_secrets("Microsoft refresh failed: " + (description ? *description : *err),
                                    {previous_refresh}));
    }
    const std::string* access = text_at(answer, "access_token");
    if (!access) return error("Refresh missing access_token");
    return MicrosoftTokens{*access, text_or(answer, "refresh_token", previous_refresh),
                           lifetime_at(answer, "expires_in", 3600)};
}

}  // namespace vorn::auth
