/*
 * Runs the sign-in over the network with one function per service. Each function builds its body
 * with the xbox_answers helpers, sends it through call_service and reads the JSON answer.
 * login_xbox_minecraft calls them in order, passes each result to the next and stops at the first
 * error. It then protects the refresh token and fills an Account and a GameSession that share one
 * expiry. Every request goes to an origin taken from ctx.endpoints, and nothing is kept between
 * calls.
 */
#include "auth/xbox_auth.h"

#include <algorithm>
#include <chrono>

#include "auth/service_call.h"
#include "auth/token_protection.h"
#include "model/ids.h"
#include "model/time_text.h"

namespace vorn::auth {

namespace {

HttpRequest xbox_request(std::string url, const Json& body,
                         const std::optional<std::string>& contract_version) {
    HttpRequest request = HttpRequest::post(std::move(url));
    request.with_header("Accept", "application/json");
    // The contract version header is left out when the attempt carries none.
    if (contract_version) request.with_header("x-xbl-contract-version", *contract_version);
    request.with_json(body);
    return request;
}

}  // namespace

Result<std::string> authenticate_xbox_user(const SignInContext& ctx, std::string_view ms_access) {
    // One device id serves all four attempts.
    const std::string device_id = ctx.uuids.next().hyphenated();
    const std::string url = service_url(ctx.endpoints.xbl_auth, "/user/authenticate");
    for (const XboxAuthAttempt& attempt : xbox_auth_attempts(ms_access, device_id)) {
        ServiceReply reply =
            call_service(ctx.http, xbox_request(url, attempt.body, attempt.contract_version));
        auto answer = reply_json(reply);
        // A reply that is not JSON, or that has no usable token, just moves on; the reasons are
        // dropped and only kXboxAuthFailed remains.
        if (!answer) continue;
        if (auto token = read_xbox_user_token(*answer)) return *std::move(token);
    }
    return error(std::string(kXboxAuthFailed));
}

Result<XstsToken> authorize_xsts(const SignInContext& ctx, std::string_view user_token) {
    const Json body = xsts_body(user_token);
    const std::string url = service_url(ctx.endpoints.xsts, "/xsts/authorize");
    XstsToken found;
    for (const auto& version : kXstsContractVersions) {
        ServiceReply reply = call_service(ctx.http, xbox_request(url, body, version));
        auto answer = reply_json(reply);
        if (!answer) continue;
        auto read = read_xsts_answer(*answer);
        // A refusal ("XErr") ends the loop at once with its message, and later versions are not
        // tried.
        if (!read) return error(read.error());
        if (auto* token = std::get_if<XstsToken>(&*read)) {
            found = std::move(*token);
            break;
        }
    }
    // Reached when no version gave a token, or when the token came without a user hash.
    if (found.token.empty() || found.user_hash.empty()) return error(std::string(kXstsFailed));
    return found;
}

Result<MinecraftLogin> login_with_xbox(const SignInContext& ctx, const XstsToken& xsts) {
    HttpRequest request =
        HttpRequest::post(service_url(ctx.endpoints.mc_services, "/authentication/login_with_xbox"));
    request.with_json(minecraft_login_body(xsts.user_hash, xsts.token));
    ServiceReply reply = call_service(ctx.http, request);
    // A transport failure and an answer that is not JSON get different messages.
    if (!reply.answered()) return error("Minecraft login request failed: " + reply.error);
    auto answer = reply_json(reply);
    if (!answer) return error(answer.error());
    return read_minecraft_login(*answer);
}

Result<MinecraftProfile> fetch_minecraft_profile(const SignInContext& ctx, std::string_view access_token) {
    HttpRequest request = HttpRequest::get(service_url(ctx.endpoints.mc_services, "/minecraft/profile"));
    request.with_bearer(access_token);
    ServiceReply reply = call_service(ctx.http, request);
    if (!reply.answered()) return error("Failed fetching Minecraft profile: " + reply.error);
    // Ownership is decided by the status alone; the body of a refusal is not looked at.
    if (!reply.response.success()) return error(std::string(kDoesNotOwnGame));
    auto answer = reply_json(reply);
    if (!answer) return error(answer.error());
    return read_minecraft_profile(*answer);
}

UtcTime sign_in_expiry(UtcTime now, std::int64_t ms_lifetime, std::int64_t mc_lifetime) {
    // The later of the two lifetimes, less a minute of margin: 3600 and 86400, if the clamp keeps
    // them, give now plus 86340 s.
    std::int64_t seconds = std::max(clamp_lifetime(ms_lifetime), clamp_lifetime(mc_lifetime)) - 60;
    return now + std::chrono::seconds(seconds);
}

Result<MinecraftSignIn> login_xbox_minecraft(const SignInContext& ctx, std::string_view ms_access,
                                             std::string_view ms_refresh, std::int64_t ms_expires_in) {
    auto user_token = authenticate_xbox_user(ctx, ms_access);
    if (!user_token) return error(user_token.error());
    auto xsts = authorize_xsts(ctx, *user_token);
    if (!xsts) return error(xsts.error());
    auto login = login_with_xbox(ctx, *xsts);
    if (!login) return error(login.error());
    auto profile = fetch_minecraft_profile(ctx, login->access_token);
    if (!profile) return error(profile.error());

    // All network steps are done before the refresh token is protected, so a failed step never
    // reaches the protector.
    std::string id = new_ms_account_id(ctx.uuids);
    auto protected_refresh = protect_secret(ctx.protector, ms_refresh);
    if (!protected_refresh) return error(protected_refresh.error());
    // The clock is read after the chain, and the same expiry goes to the account as RFC 3339 text
    // and to the session as a time.
    UtcTime expiry = sign_in_expiry(ctx.clock.now(), ms_expires_in, login->lifetime_seconds);

    MinecraftSignIn result;
    Account& account = result.account;
    account.id = std::move(id);
    // Name and id are copied into the account here and moved into the session below; those moves
    // must stay after these copies.
    account.username = profile->name;
    account.uuid = profile->id;
    account.type = "microsoft";
    account.refresh_encrypted = std::move(protected_refresh).value();
    account.expires_at = format_rfc3339(expiry);
    account.skin_url = std::move(profile->skin_url);
    account.cape_url = std::move(profile->cape_url);
    account.capes = std::move(profile->capes);

    GameSession& session = result.session;
    session.username = std::move(profile->name);
    session.uuid = std::move(profile->id);
    session.access_token = std::move(login->access_token);
    session.expires_at = expiry;
    session.is_microsoft = true;
    return result;
}

}  // namespace vorn::auth
