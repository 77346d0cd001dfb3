/*
 * Groups the values a start-up answer carries into one record and declares how it and a running
 * game are written as JSON. Both specialisations list their keys with field(), which marks each
 * key as required. Reading either record back therefore needs every key present. Keys are written
 * in the declared order.
 */
#pragma once
// The start-up snapshot that get_bootstrap answers, and the view of a running game inside it.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "model/account.h"
#include "model/instance.h"
#include "model/json_record.h"
#include "model/launcher_settings.h"
#include "model/server_entry.h"

namespace vorn {

struct RunningInstance {
    std::string instance_id;
    std::string instance_name;
    std::string mc_version;
    // 0 in a default-built record. Written as an unsigned integer, and read back only if it fits
    // in 32 bits.
    std::uint32_t pid = 0;
    std::string started_at;  // RFC 3339

    bool operator==(const RunningInstance&) const = default;
};

struct BootstrapData {
    std::vector<AccountView> accounts;
    std::vector<Instance> instances;
    LauncherSettings settings;
    std::vector<ServerEntry> servers;
    std::vector<RunningInstance> running;
    std::string data_dir;
    std::string app_version;

    bool operator==(const BootstrapData&) const = default;
};

template <>
struct JsonRecord<RunningInstance> {
    using R = RunningInstance;
    static constexpr std::string_view name = "RunningInstance";
    // Keys are camel-case, and this order is also the order an array form must follow when read.
    static constexpr auto fields = std::make_tuple(
        field("instanceId", &R::instance_id), field("instanceName", &R::instance_name),
        field("mcVersion", &R::mc_version), field("pid", &R::pid), field("startedAt", &R::started_at));
};

template <>
struct JsonRecord<BootstrapData> {
    using B = BootstrapData;
    static constexpr std::string_view name = "BootstrapData";
    static constexpr auto fields = std::make_tuple(
        field("accounts", &B::accounts), field("instances", &B::instances), field("settings", &B::settings),
        field("servers", &B::servers), field("running", &B::running), field("dataDir", &B::data_dir),
        field("appVersion", &B::app_version));
};

}  // namespace vorn
