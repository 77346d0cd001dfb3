#pragma once
// From a Microsoft access token to a playable identity: Xbox Live user token, XSTS token, game-services
// login and profile, each one step with its own checks. Takes no lock and stores nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/sign_in_context.h"
#include "auth/xbox_answers.h"
#include "base/result.h"
#include "model/account.h"
#include "model/game_session.h"

namespace vorn::auth {

struct MinecraftSignIn {
    Account account;
    GameSession session;
};

// The whole chain; the account gets a new "ms-" id and the refresh token in protected form.
Result<MinecraftSignIn> login_xbox_minecraft(const SignInContext& ctx, std::string_view ms_access,
                                             std::string_view ms_refresh, std::int64_t ms_expires_in);

// The steps, in the order the chain runs them.
Result<std::string> authenticate_xbox_user(const SignInContext& ctx, std::string_view ms_access);
Result<XstsToken> authorize_xsts(const SignInContext& ctx, std::string_view user_token);
Result<MinecraftLogin> login_with_xbox(const SignInContext& ctx, const XstsToken& xsts);
Result<MinecraftProfile> fetch_minecraft_profile(const SignInContext& ctx, std::string_view access_token);

// now + (the longer lifetime − 60 s); lifetimes arrive clamped, so this cannot overflow.
UtcTime sign_in_expiry(UtcTime now, std::int64_t ms_lifetime, std::int64_t mc_lifetime);

}  // namespace vorn::auth
