/*
 * Runs the launch command. It holds the instance against other jobs, settles the companion mod and
 * loader on a working copy of the record, and gets a session for the chosen account. It then
 * passes a LaunchRequest to prepare_and_launch. Only after a successful launch is the stored
 * record updated under the instances lock and the list saved. Any failure before that leaves the
 * stored record as it was.
 */
#include "minecraft/launch_command.h"

#include "app/command_registry.h"
#include "auth/game_session.h"
#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "lib/instance_jobs.h"
#include "lib/instance_lookup.h"
#include "lib/stores.h"
#include "minecraft/crash_analysis.h"
#include "minecraft/game_console.h"
#include "minecraft/launch_pipeline.h"
#include "model/time_text.h"
#include "visuals/visuals_mod.h"

namespace vorn {
namespace {

// Used only when the companion mod is wanted: an instance with another loader is switched, and an
// empty loader version gets the default.
constexpr const char* kForcedLoader = "fabric";
constexpr const char* kDefaultLoaderVersion = "0.20.1";

}  // namespace

Result<std::uint32_t> launch_instance_with(AppState& state, const std::string& instance_id,
                                           const std::optional<std::string>& quick_play_server,
                                           std::optional<bool> with_vorn_visuals, const DownloadOptions& download) {
    // Refused while the instance runs, another launch of it prepares or it is being deleted.
    auto held = hold_instance(state, instance_id, InstanceJob::launch);
    if (!held) return error(held.error());
    const auto& reservation = held->reservation;
    Instance instance = std::move(held->record);

    // The companion mod: wanting it makes the launch a Fabric one.
    bool want = with_vorn_visuals.value_or(instance.vorn_visuals);
    // The companion mod is wanted but no archive exists for this version, so the launch is refused
    // before anything is downloaded or authenticated.
    auto archive = jar_for_mc_version(instance.mc_version);
    if (want) {
        if (!archive) {
            return error("Vorn Visuals requires Minecraft 1.21.11 or above (this instance is " + instance.mc_version +
                         ").");
        }
        if (instance.loader != kForcedLoader) instance.loader = kForcedLoader;
        if (instance.loader_version.empty()) instance.loader_version = kDefaultLoaderVersion;
        if (auto installed = install_visuals_mod(*state.http, state.endpoints(), state.dirs, instance, true); !installed) {
            return error(installed.error());
        }
    } else if (archive) {
        (void)install_visuals_mod(*state.http, state.endpoints(), state.dirs, instance, false);
    }

    LaunchRequest request;
    std::string account_id;
    {
        auto settings = state.settings.lock();
        // The instance's own account wins; an empty one falls back to the active account from
        // settings.
        account_id = instance.account_id.empty() ? settings->active_account_id : instance.account_id;
        request.client_id = settings->ms_client_id;
        request.backup_configs = settings->backup_configs_on_launch;
    }
    // A missing or failed session ends the call before any game files are prepared.
    auto session = auth::ensure_session(state, account_id);
    if (!session) return error(session.error());

    request.instance = clone_instance(instance);
    request.session = std::move(*session);
    request.quick_play_server = quick_play_server;
    request.reservation = reservation->number();
    auto pid = prepare_and_launch(state, request, download);
    if (!pid) return error(pid.error());

    {
        auto instances = state.instances.lock();
        // The record is found again by id because the list was not locked during the launch; if it
        // is gone by then, nothing is recorded and the pid is still answered.
        auto it = std::find_if(instances->begin(), instances->end(), [&](const Instance& i) { return i.id == instance_id; });
        if (it != instances->end()) {
            // The stored record takes the loader and mod choice the launch actually used, so a
            // switch to Fabric made above persists.
            it->prepared = true;
            it->vorn_visuals = want;
            it->loader = instance.loader;
            it->loader_version = instance.loader_version;
            it->last_played = now_rfc3339(state.clock());
            (void)save_instances(state.dirs, *instances);  // the game runs whatever the store says
        }
    }
    return *pid;
}

Result<std::uint32_t> launch_instance(AppState& state, std::string instance_id,
                                      std::optional<std::string> quick_play_server,
                                      std::optional<bool> with_vorn_visuals) {
    // The command itself launches with default download options.
    return launch_instance_with(state, instance_id, quick_play_server, with_vorn_visuals, {});
}

void register_launch_commands(Dispatcher& dispatcher) {
    dispatcher.add("launch_instance", {"instanceId", "quickPlayServer", "withVornVisuals"}, &launch_instance);
    dispatcher.add("stop_instance", {"instanceId"}, &stop_instance);
    dispatcher.add("get_crash_analysis", {"instanceId"}, &get_crash_analysis);
}

}  // namespace vorn
