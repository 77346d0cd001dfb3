/*
 * Connects the update commands to the dispatcher. Both commands resolve the feed address the same
 * way. install_updates lets only one installation run at a time through a shared atomic flag. When
 * an installation has staged a new launcher, the flag stays set and the application is asked to
 * exit shortly after the reply.
 */
#include "updater/update_commands.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/command_registry.h"
#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "lib/text_case.h"
#include "updater/update_check.h"
#include "updater/update_install.h"

namespace vorn {

std::string update_feed_address(AppState& state, const std::optional<std::string>& override_url) {
    // A blank override falls through to the saved setting, read while the settings lock is held.
    if (override_url && !trim_unicode_whitespace(*override_url).empty()) return *override_url;
    auto settings = state.settings.lock();
    return settings->update_manifest_url;
}

Result<UpdateCheckResult> check_updates(AppState& state, std::optional<std::string> override_url) {
    return fetch_update_status(state, update_feed_address(state, override_url));
}

void exit_after_update(AppState& state) {
    // request_exit is copied into the detached thread, so the thread does not reach back into the
    // state after the command has returned.
    std::thread([request_exit = state.platform.request_exit] {
        std::this_thread::sleep_for(std::chrono::milliseconds(650));
        if (request_exit) request_exit(0);
    }).detach();
}

void register_updater_commands(Dispatcher& dispatcher) {
    dispatcher.add("check_updates", {"overrideUrl"}, &check_updates);
    // Two installations at once would share their staging files: one at a time. After a staged launcher
    // the guard stays taken until the application has ended.
    auto installing = std::make_shared<std::atomic<bool>>(false);
    dispatcher.add("install_updates", {"overrideUrl"},
                   [installing](AppState& state,
                                std::optional<std::string> override_url) -> Result<UpdateInstallResult> {
                       // exchange returns the previous value, so only the caller that turns false
                       // into true goes on; every result without a relaunch, failures included,
                       // clears the flag again.
                       if (installing->exchange(true))
                           return error("Vorn updates are already being installed.");
                       auto result = run_update_installation(state, update_feed_address(state, override_url));
                       if (result && result->launcher_relaunching) {
                           exit_after_update(state);
                       } else {
                           installing->store(false);
                       }
                       return result;
                   });
}

}  // namespace vorn
