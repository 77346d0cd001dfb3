/*
 * Fills the dispatcher with every command group by calling each group's registration function in a
 * fixed order, so start-up needs this one call.
 */
#include "app/command_registry.h"

#include "lib/dispatcher.h"

namespace vorn {

void register_all_commands(Dispatcher& dispatcher) {
    register_core_commands(dispatcher);
    register_catalogue_commands(dispatcher);
    register_account_commands(dispatcher);
    register_ms_auth_commands(dispatcher);
    register_modrinth_commands(dispatcher);
    register_launch_commands(dispatcher);
    register_java_commands(dispatcher);
    register_modpack_commands(dispatcher);
}

}  // namespace vorn
