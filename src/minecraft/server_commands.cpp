/*
 * Adds and removes saved servers under the servers lock. The whole list is saved after each
 * change, and the in-memory list is rolled back when the save fails, so memory and file agree
 * after an error. Both answer a copy of the list.
 */
#include "minecraft/server_commands.h"

#include <algorithm>

#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "lib/stores.h"
#include "lib/text_case.h"
#include "model/ids.h"

namespace vorn {

Result<std::vector<ServerEntry>> add_server(AppState& state, std::string name, std::string address,
                                            std::string description) {
    ServerEntry entry;
    entry.name = trim_unicode_whitespace(name);
    entry.address = trim_unicode_whitespace(address);
    entry.description = trim_unicode_whitespace(description);
    entry.tags = {"Custom"};
    // Trimming comes first, so a name or address of only whitespace is rejected before anything is
    // locked or changed.
    if (entry.name.empty() || entry.address.empty()) return error("Server name and address are required.");

    auto servers = state.servers.lock();
    entry.id = new_server_id(state.uuids());
    servers->push_back(std::move(entry));
    if (auto saved = save_servers(state.dirs, *servers); !saved) {
        // An answered failure leaves nothing behind for a later save to store after all.
        servers->pop_back();
        return error(saved.error());
    }
    return clone_server_list(*servers);
}

Result<std::vector<ServerEntry>> remove_server(AppState& state, std::string server_id) {
    auto servers = state.servers.lock();
    // The full list is copied before erasing, so a failed save can put back every removed entry.
    auto before = clone_server_list(*servers);
    std::erase_if(*servers, [&](const ServerEntry& entry) { return entry.id == server_id; });
    if (auto saved = save_servers(state.dirs, *servers); !saved) {
        *servers = std::move(before);  // as for an addition: a failure changes nothing
        return error(saved.error());
    }
    return clone_server_list(*servers);
}

void register_server_commands(Dispatcher& dispatcher) {
    dispatcher.add("add_server", {"name", "address", "description"}, &add_server);
    dispatcher.add("remove_server", {"serverId"}, &remove_server);
}

}  // namespace vorn
