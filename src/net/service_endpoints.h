#pragma once
// Every outside origin the launcher talks to, in one value. The defaults are the real HTTPS services;
// each can be replaced through an environment variable (tests and benchmarks point them at loopback).
#include <functional>
#include <string>

#include "base/result.h"

namespace vorn {

// Each field is a base address without a trailing "/": callers append the service's own paths
// (for Modrinth that path begins with "/v2").
struct ServiceEndpoints {
    std::string ms_login = "https://login.microsoftonline.com";       // VORN_MS_LOGIN_URL
    std::string xbl_auth = "https://user.auth.xboxlive.com";          // VORN_XBL_AUTH_URL
    std::string xsts = "https://xsts.auth.xboxlive.com";              // VORN_XSTS_URL
    std::string mc_services = "https://api.minecraftservices.com";    // VORN_MC_SERVICES_URL
    std::string version_manifest = "https://piston-meta.mojang.com";  // VORN_VERSION_MANIFEST_URL
    std::string assets = "https://resources.download.minecraft.net";  // VORN_ASSETS_URL
    std::string fabric_meta = "https://meta.fabricmc.net";            // VORN_FABRIC_META_URL
    std::string quilt_meta = "https://meta.quiltmc.org";              // VORN_QUILT_META_URL
    std::string fabric_maven = "https://maven.fabricmc.net";          // VORN_FABRIC_MAVEN_URL
    std::string adoptium = "https://api.adoptium.net";                // VORN_ADOPTIUM_URL
    std::string modrinth = "https://api.modrinth.com";                // VORN_MODRINTH_URL
    std::string curseforge_api = "https://api.curseforge.com";        // VORN_CURSEFORGE_API_URL
    std::string curseforge_files = "https://api.cfwidget.com";        // VORN_CURSEFORGE_FILES_URL
    std::string curseforge_cdn = "https://edge.forgecdn.net";         // VORN_CURSEFORGE_CDN_URL
    std::string update_feed = "https://vornlauncher.net";             // VORN_UPDATE_FEED_URL

    // The built-in update feed address.
    std::string default_update_feed_url() const { return update_feed + "/updates/manifest.json"; }

    // Defaults with the overrides found in the environment. An override that is not an https:// origin,
    // or an http:// origin on 127.0.0.1, localhost or [::1] (each optionally with a path prefix), is refused.
    static Result<ServiceEndpoints> from_environment(
        const std::function<const char*(const char*)>& getenv_fn = nullptr);
};

// Checks one override and gives it without a trailing "/", or the reason it is refused.
Result<std::string> validate_service_origin(const std::string& value);

}  // namespace vorn
