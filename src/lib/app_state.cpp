/*
 * Builds the application state, moving each start-up collection behind a lock tagged with its
 * rank.
 */
#include "lib/app_state.h"

namespace vorn {

// http is copied from platform_ before platform_ is moved, which holds because members initialise
// in declaration order and http precedes platform.
AppState::AppState(DataDirs dirs_, Platform platform_, std::vector<Account> accounts_, std::vector<Instance> instances_,
                   LauncherSettings settings_, std::vector<ServerEntry> servers_)
    : dirs(std::move(dirs_)),
      http(platform_.http),
      platform(std::move(platform_)),
      accounts(LockRank::accounts, std::move(accounts_)),
      sessions(LockRank::sessions),
      pending_logins(LockRank::pending_logins),
      instances(LockRank::instances, std::move(instances_)),
      settings(LockRank::settings, std::move(settings_)),
      servers(LockRank::servers, std::move(servers_)),
      running(std::make_shared<Guarded<RunningGames>>(LockRank::running)) {}

}  // namespace vorn
