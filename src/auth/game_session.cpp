/*
 * Supplies the game session for an account. Offline accounts get one built on the spot, and
 * Microsoft accounts reuse a cached session that is still fresh. Otherwise the stored refresh
 * token is redeemed and a new Xbox and Minecraft sign-in is done. ensure_session copies accounts
 * and sessions out of their locks, makes the network calls with no lock held, then writes the
 * refreshed account and session back.
 */
#include "auth/game_session.h"

#include <algorithm>

#include "auth/device_code.h"
#include "auth/ms_identity.h"
#include "auth/service_call.h"
#include "auth/sign_in_context.h"
#include "auth/token_protection.h"
#include "auth/xbox_auth.h"
#include "lib/app_state.h"
#include "lib/stores.h"

namespace vorn::auth {

namespace {

const Account* find_account(const std::vector<Account>& accounts, const std::string& account_id) {
    auto it =
        std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) { return a.id == account_id; });
    return it == accounts.end() ? nullptr : &*it;
}

// Redeems a refresh token at the identity platform.
Result<MicrosoftTokens> redeem_refresh_token(const SignInContext& ctx, const std::string& client_id,
                                             const std::string& tenant, const std::string& refresh_token) {
    HttpRequest request = HttpRequest::post(identity_endpoint(ctx.endpoints.ms_login, tenant, "token"));
    request.with_form(
        {{"client_id", client_id}, {"grant_type", "refresh_token"}, {"refresh_token", refresh_token}});
    ServiceReply reply = call_service(ctx.http, request);
    // A reply that never arrived becomes a network error; an answered reply, even one with an
    // error body, is parsed and read.
    if (!reply.answered()) return error("Token refresh network error: " + reply.error);
    auto answer = reply_json(reply);
    if (!answer) return error(answer.error());
    return read_refresh_answer(*answer, refresh_token);
}

}  // namespace

std::optional<GameSession> session_for_account(const std::vector<Account>& accounts,
                                               const std::map<std::string, GameSession>& sessions,
                                               const std::string& account_id, UtcTime now) {
    const Account* account = find_account(accounts, account_id);
    if (account == nullptr) return std::nullopt;
    // Offline accounts always get a new session from their stored name and uuid and never consult
    // the cache.
    if (account->type == "offline") {
        return GameSession{.username = account->username,
                           .uuid = account->uuid,
                           .access_token = "0",
                           .expires_at = now + kOfflineSessionLifetime,
                           .is_microsoft = false};
    }
    auto cached = sessions.find(account_id);
    // A cached session counts only if it outlives now by more than kSessionFreshnessMargin; one
    // expiring within that margin is treated as absent, which leads to a refresh.
    if (cached != sessions.end() && cached->second.expires_at > now + kSessionFreshnessMargin)
        return cached->second;
    return std::nullopt;
}

Result<GameSession> ensure_session(AppState& state, const std::string& account_id) {
    const SignInContext ctx = sign_in_context(state);
    // Copies are taken so the slow network calls below run without the accounts or sessions lock
    // held.
    std::vector<Account> accounts;
    {
        auto locked = state.accounts.lock();
        accounts = *locked;
    }
    std::map<std::string, GameSession> sessions;
    {
        auto locked = state.sessions.lock();
        sessions = *locked;
    }
    if (auto session = session_for_account(accounts, sessions, account_id, ctx.clock.now())) return *session;

    const Account* account = find_account(accounts, account_id);
    if (account == nullptr) return error(std::string(kNoActiveAccount));
    std::string client_id, tenant;
    {
        auto settings = state.settings.lock();
        client_id = settings->ms_client_id;
        tenant = settings->ms_tenant;
    }
    // Only accounts without a fresh session get this far; any type other than "microsoft" is
    // refused.
    if (account->type != "microsoft") return error("Cannot refresh an offline account");

    auto refresh_token = unprotect_secret(ctx.protector, account->refresh_encrypted);
    if (!refresh_token) return error(refresh_token.error());
    // An empty decrypted token means none was stored, so the user is asked to sign in again and no
    // request is sent.
    if (refresh_token->empty()) return error("Stored refresh token is missing — please sign in again.");

    auto tokens = redeem_refresh_token(ctx, client_id, tenant, *refresh_token);
    if (!tokens) return error(tokens.error());
    auto signed_in =
        login_xbox_minecraft(ctx, tokens->access_token, tokens->refresh_token, tokens->lifetime_seconds);
    if (!signed_in) return error(signed_in.error());

    // The refreshed account keeps its identity and its place in the list.
    signed_in->account.id = account_id;
    {
        // If the account was removed during the network calls it is not added back, but the list
        // is still saved; a failed save returns before the session is cached.
        auto locked = state.accounts.lock();
        auto it = std::find_if(locked->begin(), locked->end(),
                               [&](const Account& a) { return a.id == account_id; });
        if (it != locked->end()) *it = std::move(signed_in->account);
        if (auto saved = save_accounts(state.dirs, *locked); !saved) return error(saved.error());
    }
    {
        auto locked = state.sessions.lock();
        (*locked)[account_id] = signed_in->session;
    }
    return std::move(signed_in->session);
}

}  // namespace vorn::auth
