#pragma once
// The commands that answer from AppState alone: the start-up snapshot, the settings save and the
// data-folder opener.
#include "lib/app_state.h"
#include "base/result.h"
#include "model/bootstrap_data.h"

namespace vorn {

// Makes sure an account exists ("Player") and one is active, then answers everything the front end
// shows at start. A store write error is answered as its text; the change stays in memory.
Result<BootstrapData> get_bootstrap(AppState& state);

// Replaces the whole settings object and stores it; answers what it stored.
Result<LauncherSettings> save_launcher_settings(AppState& state, LauncherSettings new_settings);

// Shows the data root in the file manager without waiting for it.
Result<Unit> open_data_folder(AppState& state);

}  // namespace vorn
