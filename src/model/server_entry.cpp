/*
 * Returns a copy of the list made by the vector's copy constructor.
 */
#include "model/server_entry.h"

namespace vorn {

std::vector<ServerEntry> clone_server_list(const std::vector<ServerEntry>& servers) {
    return servers;
}

}  // namespace vorn
