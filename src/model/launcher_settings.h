/*
 * Declares the settings record, the functions that give its string defaults and its JSON mapping.
 * Each member starts from a `default_*` function, a literal or an empty string. The `JsonRecord`
 * specialisation lists every member through `defaulted_field`, under a camelCase name.
 */
#pragma once
// The launcher's settings: one object, stored as "settings.json" and sent whole by the front end.
#include <cstdint>
#include <string>
#include <tuple>

#include "model/json_record.h"

namespace vorn {

// Defined in launcher_settings.cpp, where the client id macro is resolved.
std::string default_appearance();    // "dark"
std::string default_theme();         // "horizon"
std::string default_accent_color();  // "#6355F5"
std::string default_jvm_preset();    // "velgar"
std::string default_resolution();    // "1920x1080"
std::string default_ms_client_id();  // the application id this build was configured with
std::string default_ms_tenant();     // "consumers"

struct LauncherSettings {
    std::string appearance = default_appearance();
    std::string theme = default_theme();
    std::string accent_color = default_accent_color();
    // Megabytes.
    std::uint32_t default_ram_mb = 4096;
    // Qualified because inside the class the member of the same name would hide the function.
    std::string default_jvm_preset = vorn::default_jvm_preset();
    std::string default_resolution = vorn::default_resolution();
    // This member and the remaining strings without an initialiser start empty.
    std::string active_account_id;
    std::string ms_client_id = default_ms_client_id();
    std::string ms_tenant = default_ms_tenant();
    std::string curseforge_api_key;
    bool auto_delete_old_versions = true;
    bool auto_install_updates = false;
    bool backup_configs_on_launch = true;
    std::string update_manifest_url;

    // Compares every member in declaration order, so all fields count toward equality.
    bool operator==(const LauncherSettings&) const = default;
};

// Every field at its default: what an empty JSON object reads as.
LauncherSettings default_settings();

// Tuple order follows the member order. Each entry pairs a JSON key with a member pointer.
template <>
struct JsonRecord<LauncherSettings> {
    using S = LauncherSettings;
    static constexpr std::string_view name = "LauncherSettings";
    static constexpr auto fields = std::make_tuple(
        defaulted_field("appearance", &S::appearance), defaulted_field("theme", &S::theme),
        defaulted_field("accentColor", &S::accent_color), defaulted_field("defaultRamMb", &S::default_ram_mb),
        defaulted_field("defaultJvmPreset", &S::default_jvm_preset),
        defaulted_field("defaultResolution", &S::default_resolution),
        defaulted_field("activeAccountId", &S::active_account_id),
        defaulted_field("msClientId", &S::ms_client_id), defaulted_field("msTenant", &S::ms_tenant),
        defaulted_field("curseforgeApiKey", &S::curseforge_api_key),
        defaulted_field("autoDeleteOldVersions", &S::auto_delete_old_versions),
        defaulted_field("autoInstallUpdates", &S::auto_install_updates),
        defaulted_field("backupConfigsOnLaunch", &S::backup_configs_on_launch),
        defaulted_field("updateManifestUrl", &S::update_manifest_url));
};

}  // namespace vorn
