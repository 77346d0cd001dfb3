/*
 * Supplies the initial values of the `LauncherSettings` members; the client id is taken from
 * `VORN_MS_CLIENT_ID` when the build defines it.
 */
#include "model/launcher_settings.h"

#ifndef VORN_MS_CLIENT_ID
#define VORN_MS_CLIENT_ID "00000000-0000-0000-0000-000000000000"
#endif

namespace vorn {

std::string default_appearance() {
    return "dark";
}
std::string default_theme() {
    return "horizon";
}
std::string default_accent_color() {
    return "#6355F5";
}
std::string default_jvm_preset() {
    return "velgar";
}
std::string default_resolution() {
    return "1920x1080";
}
std::string default_ms_client_id() {
    return VORN_MS_CLIENT_ID;
}
std::string default_ms_tenant() {
    return "consumers";
}

// A value-initialised struct, so this always matches the member initialisers.
LauncherSettings default_settings() {
    return LauncherSettings{};
}

}  // namespace vorn
