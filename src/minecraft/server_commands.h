#pragma once
// The saved servers the servers screen shows and launches into.
#include <string>
#include <vector>

#include "base/result.h"
#include "model/server_entry.h"

namespace vorn {

class Dispatcher;
struct AppState;

// Appends a server (name, address and description trimmed; tag "Custom") and answers the list.
// The same server may be added twice. "Server name and address are required."
Result<std::vector<ServerEntry>> add_server(AppState& state, std::string name, std::string address,
                                            std::string description);

// Removes every entry with that id and answers the list; the list is saved also when none matched.
Result<std::vector<ServerEntry>> remove_server(AppState& state, std::string server_id);

// add_server, remove_server
void register_server_commands(Dispatcher& dispatcher);

}  // namespace vorn
