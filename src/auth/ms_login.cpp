/*
 * Runs the Microsoft device-code sign-in across two commands. begin_ms_login asks the identity
 * platform for a code and keeps the device code and its deadline in the shared pending_logins map
 * under a new flow id. It returns only what the user must see. Each poll_ms_login copies that
 * entry out under the lock and makes one token request. Once tokens arrive, it hands them to the
 * Xbox and Minecraft chain, and complete_sign_in stores the account, caches its session and makes
 * it active. A flow is forgotten on success, expiry or denial; errors and other statuses keep it
 * for the next poll.
 */
#include "auth/ms_login.h"

#include <algorithm>
#include <chrono>

#include "auth/device_code.h"
#include "auth/ms_identity.h"
#include "auth/offline_accounts.h"
#include "auth/service_call.h"
#include "auth/sign_in_context.h"
#include "auth/xbox_auth.h"
#include "lib/app_state.h"
#include "lib/stores.h"
#include "model/ids.h"

namespace vorn::auth {

namespace {

struct IdentitySettings {
    std::string client_id;
    std::string tenant;
};

// Both values are copied out so the settings lock is released before any request is made.
IdentitySettings identity_settings(AppState& state) {
    auto settings = state.settings.lock();
    return {settings->ms_client_id, settings->ms_tenant};
}

// A poll answer with status and message only and no account, used for every outcome except
// success.
LoginPollResult poll_status(std::string status, std::string message) {
    LoginPollResult result;
    result.status = std::move(status);
    result.message = std::move(message);
    return result;
}

// Once the entry is gone, later polls of this id answer "expired".
void forget_flow(AppState& state, const std::string& flow_id) {
    auto pending = state.pending_logins.lock();
    pending->erase(flow_id);
}

// The flow is forgotten first, so it ends even if a save below fails. The steps run in this order:
// the accounts list is saved, then the session is cached, then the active account is set and
// saved.
Result<LoginPollResult> complete_sign_in(AppState& state, const std::string& flow_id,
                                         MinecraftSignIn signed_in) {
    forget_flow(state, flow_id);
    const std::string account_id = signed_in.account.id;

    auto accounts = state.accounts.lock();
    // Removing earlier Microsoft accounts of the same profile uuid keeps one entry per profile.
    // Signing in again replaces the old entry and its id instead of adding a duplicate.
    drop_same_profile_accounts(*accounts, signed_in.account.uuid);
    // The view and the account id above are taken before the account is moved into the list.
    AccountView view = account_view(signed_in.account);
    accounts->push_back(std::move(signed_in.account));
    // The accounts lock stays held for the rest of the function, so the sessions and settings
    // locks below are always taken inside it, in that order.
    if (auto saved = save_accounts(state.dirs, *accounts); !saved) return error(saved.error());

    {
        auto sessions = state.sessions.lock();
        (*sessions)[account_id] = std::move(signed_in.session);
    }
    {
        auto settings = state.settings.lock();
        settings->active_account_id = account_id;
        if (auto saved = save_settings(state.dirs, *settings); !saved) return error(saved.error());
    }

    LoginPollResult result;
    result.status = "success";
    result.account = std::move(view);
    return result;
}

}  // namespace

// Example: [offline A uuid u, microsoft B uuid u, microsoft C uuid v] with u leaves [A, C];
// offline accounts sharing the uuid stay.
void drop_same_profile_accounts(std::vector<Account>& accounts, const std::string& profile_uuid) {
    std::erase_if(accounts,
                  [&](const Account& a) { return a.type == "microsoft" && a.uuid == profile_uuid; });
}

// Null yields nothing; otherwise it returns a copy, so the caller can keep using it after
// releasing the pending_logins lock.
std::optional<PendingDeviceLogin> clone_pending_login(const PendingDeviceLogin* pending) {
    if (pending == nullptr) return std::nullopt;
    return vorn::clone_pending_login(*pending);
}

Result<DeviceCodeInfo> begin_ms_login(AppState& state) {
    const IdentitySettings identity = identity_settings(state);
    const SignInContext ctx = sign_in_context(state);

    HttpRequest request =
        HttpRequest::post(identity_endpoint(ctx.endpoints.ms_login, identity.tenant, "devicecode"));
    request.with_form(
        {{"client_id", identity.client_id}, {"scope", "XboxLive.signin XboxLive.offline_access"}});
    // Only a missing answer stops here; an answer with an unreadable body goes on to reply_json,
    // which returns the client's error text.
    ServiceReply reply = call_service(ctx.http, request);
    if (!reply.answered()) return error("Network error contacting Microsoft: " + reply.error);
    auto answer = reply_json(reply);
    if (!answer) return error("Invalid Microsoft device-code response: " + answer.error());

    auto grant = read_device_code_answer(*answer);
    if (!grant) return error(grant.error());

    PendingDeviceLogin pending;
    pending.device_code = std::move(grant->device_code);
    pending.user_code = grant->user_code;
    pending.verification_uri = grant->verification_uri;
    pending.interval = grant->interval;
    // The deadline is local clock time: a 900-second code read at now becomes now + 900 s, which
    // poll_ms_login compares against.
    pending.expires_at = ctx.clock.now() + std::chrono::seconds(grant->lifetime_seconds);

    DeviceCodeInfo info;
    // The page gets a flow id, user code and page address, never the device code, which stays in
    // pending_logins.
    info.flow_id = new_login_flow_id(ctx.uuids);
    info.user_code = std::move(grant->user_code);
    info.verification_uri = std::move(grant->verification_uri);
    info.interval = grant->interval;

    // The map is locked only after the request has finished, so no lock is held across the network
    // call.
    auto pending_logins = state.pending_logins.lock();
    (*pending_logins)[info.flow_id] = std::move(pending);
    return info;
}

Result<LoginPollResult> poll_ms_login(AppState& state, const std::string& flow_id) {
    std::optional<PendingDeviceLogin> pending;
    {
        auto pending_logins = state.pending_logins.lock();
        auto it = pending_logins->find(flow_id);
        pending = clone_pending_login(it == pending_logins->end() ? nullptr : &it->second);
    }
    // An unknown or already forgotten flow id is a normal "expired" status, not an error.
    if (!pending) return poll_status("expired", "Sign-in session expired.");

    const IdentitySettings identity = identity_settings(state);
    const SignInContext ctx = sign_in_context(state);

    PollStatus outcome;
    // Only a time strictly past the deadline counts as expired; at the exact deadline one more
    // token request is still made.
    if (ctx.clock.now() > pending->expires_at) {
        outcome = {"expired", "Device code expired"};
    } else {
        HttpRequest request =
            HttpRequest::post(identity_endpoint(ctx.endpoints.ms_login, identity.tenant, "token"));
        request.with_form({{"client_id", identity.client_id},
                           {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                           {"device_code", pending->device_code}});
        ServiceReply reply = call_service(ctx.http, request);
        // Network and parse failures return an error but keep the flow, so the page can poll
        // again.
        if (!reply.answered()) return error("Network error polling Microsoft: " + reply.error);
        auto answer = reply_json(reply);
        if (!answer) return error("Invalid Microsoft token response: " + answer.error());

        auto read = read_device_token_answer(*answer);
        if (!read) return error(read.error());
        // Tokens mean the user has finished signing in; any other readable answer is a status to
        // pass on.
        if (auto* tokens = std::get_if<MicrosoftTokens>(&*read)) {
            auto signed_in = login_xbox_minecraft(ctx, tokens->access_token, tokens->refresh_token,
                                                  tokens->lifetime_seconds);
            if (!signed_in) return error(signed_in.error());
            return complete_sign_in(state, flow_id, std::move(signed_in).value());
        }
        outcome = std::get<PollStatus>(std::move(*read));
        // The service's message may quote the device code, so it is redacted before it reaches the
        // page.
        outcome.message = redact_secrets(std::move(outcome.message), {pending->device_code});
    }

    // Only these two final statuses end the flow here; any other status leaves it for the next
    // poll.
    if (outcome.status == "expired" || outcome.status == "denied") forget_flow(state, flow_id);
    return poll_status(std::move(outcome.status), std::move(outcome.message));
}

}  // namespace vorn::auth
