/*
 * Builds the launcher's service base addresses from the defaults plus environment overrides,
 * passing each override through one origin check. validate_service_origin parses with parse_url,
 * refuses user info, a query or a fragment, allows https on any host but http only on a loopback
 * host, and trims trailing slashes. from_environment walks a table pairing variable names with
 * members and stops at the first override that is refused.
 */
#include "net/service_endpoints.h"

#include <cstdlib>
#include <utility>

#include "net/url.h"

namespace vorn {

Result<std::string> validate_service_origin(const std::string& value) {
    auto url = parse_url(value);
    auto refused = [&] {
        return error(
            "must be an https:// address, or http:// on 127.0.0.1, localhost or [::1], with at most a "
            "path: " +
            value);
    };
    if (!url || url->has_userinfo || url->has_query || url->has_fragment) return refused();
    if (url->scheme != "https" && !(url->scheme == "http" && is_loopback_host(url->host))) return refused();
    std::string out = value;
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

Result<ServiceEndpoints> ServiceEndpoints::from_environment(
    const std::function<const char*(const char*)>& getenv_fn) {
    ServiceEndpoints endpoints;
    const std::pair<const char*, std::string ServiceEndpoints::*> table[] = {
        {"VORN_MS_LOGIN_URL", &ServiceEndpoints::ms_login},
        {"VORN_XBL_AUTH_URL", &ServiceEndpoints::xbl_auth},
        {"VORN_XSTS_URL", &ServiceEndpoints::xsts},
        {"VORN_MC_SERVICES_URL", &ServiceEndpoints::mc_services},
        {"VORN_VERSION_MANIFEST_URL", &ServiceEndpoints::version_manifest},
        {"VORN_ASSETS_URL", &ServiceEndpoints::assets},
        {"VORN_FABRIC_META_URL", &ServiceEndpoints::fabric_meta},
        {"VORN_QUILT_META_URL", &ServiceEndpoints::quilt_meta},
        {"VORN_FABRIC_MAVEN_URL", &ServiceEndpoints::fabric_maven},
        {"VORN_ADOPTIUM_URL", &ServiceEndpoints::adoptium},
        {"VORN_MODRINTH_URL", &ServiceEndpoints::modrinth},
        {"VORN_CURSEFORGE_API_URL", &ServiceEndpoints::curseforge_api},
        {"VORN_CURSEFORGE_FILES_URL", &ServiceEndpoints::curseforge_files},
        {"VORN_CURSEFORGE_CDN_URL", &ServiceEndpoints::curseforge_cdn},
        {"VORN_UPDATE_FEED_URL", &ServiceEndpoints::update_feed},
    };
    for (const auto& [name, field] : table) {
        const char* value = getenv_fn ? getenv_fn(name) : std::getenv(name);
        // An unset variable and an empty one both leave the default in place.
        if (value == nullptr || *value == '\0') continue;
        auto checked = validate_service_origin(value);
        // The first refused override fails the whole call, with the variable name put in front of
        // the reason, and later variables are not read.
        if (!checked) return error(std::string(name) + " " + checked.error());
        endpoints.*field = std::move(*checked);
    }
    return endpoints;
}

}  // namespace vorn
