#pragma once
// Game sessions for launches and cape changes: at once for an offline account, from the cache while
// fresh, else by redeeming the stored refresh token and signing in to the game services again.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "model/account.h"
#include "model/game_session.h"
#include "platform/clock.h"

namespace vorn {
struct AppState;
}

namespace vorn::auth {

// A cached session counts only while it expires strictly later than now plus this margin.
inline constexpr std::chrono::seconds kSessionFreshnessMargin{120};
// Offline sessions last a year.
inline constexpr std::chrono::seconds kOfflineSessionLifetime{31'536'000};

inline constexpr std::string_view kNoActiveAccount =
    "No active account selected — create an offline name or sign in with Microsoft.";

// The session of `account_id` without any request: an offline one, or a fresh cached one.
std::optional<GameSession> session_for_account(const std::vector<Account>& accounts,
                                               const std::map<std::string, GameSession>& sessions,
                                               const std::string& account_id, UtcTime now);

// The session of `account_id`, refreshing the Microsoft tokens when the cache holds none that is fresh.
Result<GameSession> ensure_session(AppState& state, const std::string& account_id);

}  // namespace vorn::auth
