/*
 * Fetches an account's skin or cape image as a data URL and changes the profile's active cape.
 * get_account_texture copies the address under the accounts lock and fetches without it.
 * equip_cape gets a session through ensure_session and sends a PUT or DELETE to the capes
 * endpoint. It then writes the capes in the answer back into the account and saves the list.
 */
#include "auth/skins.h"

#include <algorithm>

#include "auth/game_session.h"
#include "auth/offline_accounts.h"
#include "auth/service_call.h"
#include "auth/service_json.h"
#include "auth/sign_in_context.h"
#include "auth/texture_data.h"
#include "auth/xbox_answers.h"
#include "lib/app_state.h"
#include "lib/stores.h"

namespace vorn::auth {

namespace {

// The pointer points into `accounts` and is valid only while the caller holds its lock and the
// vector is not changed.
Account* find_account(std::vector<Account>& accounts, const std::string& account_id) {
    auto it =
        std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) { return a.id == account_id; });
    return it == accounts.end() ? nullptr : &*it;
}

}  // namespace

Result<std::string> get_account_texture(AppState& state, const std::string& account_id,
                                        const std::string& kind) {
    std::string url;
    {
        auto accounts = state.accounts.lock();
        Account* account = find_account(*accounts, account_id);
        if (account == nullptr) return error("Account not found");
        url = kind == "cape" ? account->cape_url : account->skin_url;
    }
    if (url.empty()) return error("Texture URL is empty");
    // The address comes from a stored file: only web addresses are fetched, never local files.
    if (!is_web_url(url)) return error("Texture URL must be an http or https address");

    const SignInContext ctx = sign_in_context(state);
    // A body over kMaxTextureBytes is reported as too large rather than with the client's error
    // text.
    ServiceReply reply = call_service(ctx.http, HttpRequest::get(url), kMaxTextureBytes);
    if (reply.outcome == ServiceReply::Outcome::TooLarge) return error("Texture is too large");
    if (!reply.complete()) return error(reply.error);
    return texture_data_url(reply.response.body);
}

Result<AccountView> equip_cape(AppState& state, const std::string& account_id, const std::string& cape_id) {
    auto session = ensure_session(state, account_id);
    if (!session) return error(session.error());
    if (!session->is_microsoft) return error("Sign in with Microsoft to equip capes.");

    const SignInContext ctx = sign_in_context(state);
    const std::string url = service_url(ctx.endpoints.mc_services, "/minecraft/profile/capes/active");
    // "" and "none" both hide the cape with a DELETE; any other id is sent in a PUT as {"capeId":
    // id}.
    const bool hide = cape_id.empty() || cape_id == "none";
    HttpRequest request = hide ? HttpRequest::del(url) : HttpRequest::put(url);
    request.with_bearer(session->access_token);
    if (!hide) request.with_json(Json{{"capeId", cape_id}});

    ServiceReply reply = call_service(ctx.http, request);
    if (!reply.answered()) return error(reply.error);
    if (!reply.response.success()) {
        // The body appears in the error only when it was read whole, and the access token is
        // redacted in case the service echoes it.
        std::string body = reply.complete() ? utf8_lossy(reply.response.body) : std::string();
        return error("Mojang rejected cape change: " + redact_secrets(std::move(body), {session->access_token}));
    }
    auto parsed = reply_json(reply);
    Json answer = parsed ? std::move(parsed).value() : Json();  // an unreadable body counts as null
    std::vector<CapeInfo> capes = capes_from_answer(answer);
    std::string cape_url = active_cape_url(capes);

    // The account is looked up again because it may have been removed while the request ran
    // without the lock.
    auto accounts = state.accounts.lock();
    Account* account = find_account(*accounts, account_id);
    if (account == nullptr) return error("Account not found");
    account->cape_url = std::move(cape_url);
    account->capes = std::move(capes);
    AccountView view = account_view(*account);
    // When saving fails, the error is returned but the account in memory already holds the new
    // capes.
    if (auto saved = save_accounts(state.dirs, *accounts); !saved) return error(saved.error());
    return view;
}

}  // namespace vorn::auth
