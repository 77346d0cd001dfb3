/*
 * Declares the saved-server record and its JSON mapping. The id, name and address members go
 * through `required_field`, while description and tags go through `defaulted_field`.
 */
#pragma once
// A saved server for quick play ("servers.json").
#include <string>
#include <tuple>
#include <vector>

#include "model/json_record.h"

namespace vorn {

struct ServerEntry {
    std::string id;
    std::string name;
    std::string address;
    std::string description;
    std::vector<std::string> tags;

    bool operator==(const ServerEntry&) const = default;
};

std::vector<ServerEntry> clone_server_list(const std::vector<ServerEntry>& servers);

// The JSON keys match the member names exactly, so no renaming happens here.
template <>
struct JsonRecord<ServerEntry> {
    static constexpr std::string_view name = "ServerEntry";
    static constexpr auto fields =
        std::make_tuple(required_field("id", &ServerEntry::id), required_field("name", &ServerEntry::name),
                        required_field("address", &ServerEntry::address),
                        defaulted_field("description", &ServerEntry::description),
                        defaulted_field("tags", &ServerEntry::tags));
};

}  // namespace vorn
