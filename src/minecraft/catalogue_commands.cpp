/*
 * Two catalogue commands that hand the shared HTTP client and endpoint settings to the remote-list
 * fetchers and return their results unchanged. A function registers both commands with the
 * dispatcher.
 */
#include "minecraft/catalogue_commands.h"

#include "lib/app_state.h"
#include "app/command_registry.h"
#include "lib/dispatcher.h"
#include "minecraft/version_lists.h"

namespace vorn {

Result<std::vector<GameVersionEntry>> get_minecraft_versions(AppState& state) {
    return fetch_version_manifest(*state.http, state.endpoints());
}

Result<std::vector<std::string>> get_loader_versions(AppState& state, std::string loader,
                                                     std::string mc_version) {
    return fetch_loader_versions(*state.http, state.endpoints(), loader, mc_version);
}

void register_catalogue_commands(Dispatcher& dispatcher) {
    dispatcher.add("get_minecraft_versions", &get_minecraft_versions);
    // The argument names follow the order of the parameters after the state.
    dispatcher.add("get_loader_versions", {"loader", "mcVersion"}, &get_loader_versions);
}

}  // namespace vorn
