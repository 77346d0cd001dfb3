#pragma once
// The account commands of the front end: offline accounts made and renamed, the active account
// chosen, any account removed.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/account.h"

namespace vorn {

struct AppState;
class Dispatcher;

// Appends a new offline account, saves the accounts, makes it active and saves the settings.
Result<AccountView> create_offline(AppState& state, const std::string& username);

// Gives an offline account a new name and the uuid that goes with it; saves the accounts.
Result<AccountView> rename_offline_account(AppState& state, const std::string& account_id,
                                           const std::string& new_name);

// Makes an existing account the active one and saves the settings; answers null.
Result<Unit> set_active_account(AppState& state, const std::string& account_id);

// Removes every account with this id and its cached session; the first remaining account becomes
// active when the removed one was. Answers the remaining accounts.
Result<std::vector<AccountView>> remove_account(AppState& state, const std::string& account_id);

// Removes, in place and keeping the order of the rest, every account whose id is `id`.
void drop_account_by_id(std::vector<Account>& accounts, std::string_view id);

// create_offline, rename_offline_account, set_active_account, remove_account
void register_account_commands(Dispatcher& dispatcher);

}  // namespace vorn
