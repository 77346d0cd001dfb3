/*
 * Answers three front-end commands from AppState alone and registers them under the names the
 * front end sends. get_bootstrap repairs the account list and the active id before it builds its
 * snapshot. save_launcher_settings overwrites the settings under their lock. open_data_folder
 * hands the data root to the platform's folder opener.
 */
#include "app/core_commands.h"

#include "auth/offline_accounts.h"
#include "app/command_registry.h"
#include "lib/dispatcher.h"
#include "app/startup.h"
#include "lib/stores.h"

namespace vorn {

Result<BootstrapData> get_bootstrap(AppState& state) {
    // Held to the end; released in reverse order (settings, then accounts) on every way out.
    auto accounts = state.accounts.lock();
    // Accounts are locked before settings, the same order the account commands use.
    auto settings = state.settings.lock();

    // An empty list gets a "Player" offline account that becomes active; accounts are saved before
    // settings.
    if (accounts->empty()) {
        auto player = create_offline_account("Player", state.uuids());
        if (!player) return error(player.error());
        settings->active_account_id = player->id;
        accounts->push_back(std::move(player).value());
        if (auto saved = save_accounts(state.dirs, *accounts); !saved) return error(saved.error());
        if (auto saved = save_settings(state.dirs, *settings); !saved) return error(saved.error());
    } else if (settings->active_account_id.empty()) {
        settings->active_account_id = accounts->front().id;
        if (auto saved = save_settings(state.dirs, *settings); !saved) return error(saved.error());
    }

    BootstrapData data;
    data.accounts = account_views(*accounts);
    {
        // Instances and servers are each locked only while they are copied, inside the accounts
        // and settings hold.
        auto instances = state.instances.lock();
        data.instances = clone_instance_list(*instances);
    }
    {
        auto servers = state.servers.lock();
        data.servers = clone_server_list(*servers);
    }
    auto running = state.running->lock();
    data.running = running_instance_views(*running);
    data.settings = *settings;
    data.data_dir = path_text_lossy(state.dirs.root);
    data.app_version = kLauncherVersion;
    return data;
}

Result<LauncherSettings> save_launcher_settings(AppState& state, LauncherSettings new_settings) {
    auto settings = state.settings.lock();
    *settings = new_settings;
    if (auto saved = save_settings(state.dirs, *settings); !saved) return error(saved.error());
    // Answers the value it was given; after the assignment it equals what was stored.
    return new_settings;
}

Result<Unit> open_data_folder(AppState& state) {
    if (auto opened = state.platform.opener->open_folder(state.dirs.root); !opened) return error(opened.error());
    return Unit{};
}

void register_core_commands(Dispatcher& dispatcher) {
    dispatcher.add("get_bootstrap", &get_bootstrap);
    dispatcher.add("save_launcher_settings", {"newSettings"}, &save_launcher_settings);
    dispatcher.add("open_data_folder", &open_data_folder);
}

}  // namespace vorn
