/*
 * Registers the three Modrinth commands with the dispatcher, each under its command name with the
 * names of the arguments it receives.
 */
#include "app/command_registry.h"
#include "lib/dispatcher.h"
#include "modpacks/modrinth_content.h"
#include "modpacks/modrinth_pack.h"
#include "modpacks/modrinth_search.h"

namespace vorn {

void register_modrinth_commands(Dispatcher& dispatcher) {
    dispatcher.add("modrinth_search", {"query", "projectType", "loader", "gameVersion", "category", "offset"},
                   &modrinth_search);
    dispatcher.add("modrinth_install_content", {"projectId", "instanceId"}, &modrinth_install_content);
    dispatcher.add("modrinth_install_pack", {"projectId"}, &modrinth_install_pack);
}

}  // namespace vorn
