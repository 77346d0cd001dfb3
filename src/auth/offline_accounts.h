#pragma once
// Offline accounts (a player name without sign-in) and the front end's view of any account.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/account.h"
#include "platform/uuid_source.h"

namespace vorn {

// The name-based (version 3) uuid the game derives for an offline player: MD5 of "OfflinePlayer:"
// and the lower-cased name, in 8-4-4-4-12 form. Names that differ only in case share it.
std::string offline_player_uuid(std::string_view name);

// 3 to 16 bytes, each an ASCII letter, digit or "_": the names the game accepts for offline players.
bool is_offline_name(std::string_view name);

// Trims Unicode white space, checks the name (3 to 16 bytes; ASCII letters, digits and "_") and
// builds a new offline account with a fresh id. Does not look at existing accounts.
// Errors: "Username must be 3 to 16 characters.", "Only letters, numbers, and underscores are allowed."
Result<Account> create_offline_account(std::string_view name, UuidSource& uuids);

// "offline" for type "offline" exactly, else "valid" when a protected refresh token is stored, else "missing".
std::string token_status(const Account& account);

// What the front end sees of an account: no refresh token, no expiry.
AccountView account_view(const Account& account);
std::vector<AccountView> account_views(const std::vector<Account>& accounts);

}  // namespace vorn
