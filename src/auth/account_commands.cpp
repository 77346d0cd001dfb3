/*
 * Carries out the front end's account commands on the shared account list and settings, and
 * registers them with their parameter names. Each command locks the accounts first and the
 * settings after them. Where both stores change, create_offline saves accounts first and
 * remove_account saves settings first. Offline names are compared ignoring ASCII case only.
 */
#include "auth/account_commands.h"

#include <algorithm>

#include "auth/offline_accounts.h"
#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "lib/stores.h"
#include "lib/text_case.h"

namespace vorn {
namespace {

constexpr std::string_view kOffline = "offline";

// Lowers only A to Z; every other byte, UTF-8 included, passes unchanged, so "É" and "é" still
// differ.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

}  // namespace

Result<AccountView> create_offline(AppState& state, const std::string& username) {
    // The account is built before any lock is taken; an error from that returns with nothing
    // changed.
    auto created = create_offline_account(username, state.uuids());
    if (!created) return error(created.error());
    Account account = std::move(created).value();

    // The duplicate test and the append share one hold of the lock, so two creations of one name
    // cannot both pass.
    auto accounts = state.accounts.lock();
    // Only offline accounts are compared, so a Microsoft account with the same username does not
    // block the name, while "Steve" and "STEVE" collide.
    const bool taken = std::any_of(accounts->begin(), accounts->end(), [&](const Account& a) {
        return a.type == kOffline && equal_ignoring_ascii_case(a.username, account.username);
    });
    if (taken) return error("An offline account with that name already exists.");

    AccountView view = account_view(account);
    const std::string id = account.id;
    accounts->push_back(std::move(account));
    // A failed accounts save returns before the active id changes, though the new account stays in
    // the in-memory list.
    if (auto saved = save_accounts(state.dirs, *accounts); !saved) return error(saved.error());

    auto settings = state.settings.lock();
    settings->active_account_id = id;
    if (auto saved = save_settings(state.dirs, *settings); !saved) return error(saved.error());
    return view;
}

Result<AccountView> rename_offline_account(AppState& state, const std::string& account_id,
                                           const std::string& new_name) {
    // The name is trimmed before validation, so " Steve " is checked and stored as "Steve".
    const std::string_view name = trim_unicode_whitespace(new_name);
    if (!is_offline_name(name)) return error("Username must be 3-16 letters, numbers, or underscores.");

    auto accounts = state.accounts.lock();
    // Only offline accounts match; the id of a Microsoft account ends in "Offline account not
    // found."
    auto it = std::find_if(accounts->begin(), accounts->end(),
                           [&](const Account& a) { return a.id == account_id && a.type == kOffline; });
    if (it == accounts->end()) return error("Offline account not found.");

    it->username = std::string(name);
    // The uuid is derived again from the new name, so the old uuid is not kept.
    it->uuid = offline_player_uuid(name);
    AccountView view = account_view(*it);
    if (auto saved = save_accounts(state.dirs, *accounts); !saved) return error(saved.error());
    return view;
}

Result<Unit> set_active_account(AppState& state, const std::string& account_id) {
    auto accounts = state.accounts.lock();
    const bool known =
        std::any_of(accounts->begin(), accounts->end(), [&](const Account& a) { return a.id == account_id; });
    if (!known) return error("Account not found");

    auto settings = state.settings.lock();
    settings->active_account_id = account_id;
    if (auto saved = save_settings(state.dirs, *settings); !saved) return error(saved.error());
    return Unit{};
}

void drop_account_by_id(std::vector<Account>& accounts, std::string_view id) {
    std::erase_if(accounts, [&](const Account& a) { return a.id == id; });
}

Result<std::vector<AccountView>> remove_account(AppState& state, const std::string& account_id) {
    auto accounts = state.accounts.lock();
    // An unknown id removes nothing, yet the list is still saved and answered.
    drop_account_by_id(*accounts, account_id);
    {
        auto sessions = state.sessions.lock();
        sessions->erase(account_id);
    }

    auto settings = state.settings.lock();
    if (settings->active_account_id == account_id) {
        // When the last account is removed the active id becomes empty; otherwise the first
        // remaining account, in list order, takes over.
        settings->active_account_id = accounts->empty() ? std::string() : accounts->front().id;
        if (auto saved = save_settings(state.dirs, *settings); !saved) return error(saved.error());
    }
    // A failed settings save above returns before this, leaving the shortened list in memory but
    // unsaved.
    if (auto saved = save_accounts(state.dirs, *accounts); !saved) return error(saved.error());
    return account_views(*accounts);
}

void register_account_commands(Dispatcher& dispatcher) {
    dispatcher.add("create_offline", {"username"}, &create_offline);
    dispatcher.add("rename_offline_account", {"accountId", "newName"}, &rename_offline_account);
    dispatcher.add("set_active_account", {"accountId"}, &set_active_account);
    dispatcher.add("remove_account", {"accountId"}, &remove_account);
}

}  // namespace vorn
