/*
 * Checks how ServiceEndpoints::from_environment builds its set of service origins from environment
 * variables. With nothing set, every origin is a default https address with no trailing slash. An
 * override is accepted only when it is https, or plain http to a loopback host, and carries no
 * credentials or query. The local from helper stands in for the environment with a map, so each
 * case controls exactly which variables exist.
 */
#include "net/service_endpoints.h"

#include <gtest/gtest.h>

#include <map>

namespace vorn {
namespace {

// Wraps a map as the lookup function: a name missing from the map yields nullptr, which
// from_environment treats as an unset variable, and the returned pointers point into the lambda's
// own copy of the map.
Result<ServiceEndpoints> from(std::map<std::string, std::string> vars) {
    return ServiceEndpoints::from_environment([vars](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    });
}

TEST(ServiceEndpoints, DefaultsAreTheRealHttpsServices) {
    auto endpoints = from({});
    ASSERT_TRUE(endpoints.ok());
    for (const std::string* origin :
         {&endpoints->ms_login, &endpoints->xbl_auth, &endpoints->xsts, &endpoints->mc_services,
          &endpoints->version_manifest, &endpoints->assets, &endpoints->fabric_meta, &endpoints->quilt_meta,
          &endpoints->fabric_maven, &endpoints->adoptium, &endpoints->modrinth, &endpoints->curseforge_api,
          &endpoints->curseforge_files, &endpoints->curseforge_cdn, &endpoints->update_feed}) {
        // rfind with start position 0 can only match at index 0, so this is a starts-with test;
        // the origin is streamed out to name the failing entry.
        EXPECT_EQ(origin->rfind("https://", 0), 0u) << *origin;
        // The no-trailing-slash rule is what lets default_update_feed_url append its fixed path
        // directly, as the last assertion of each test shows.
        EXPECT_NE(origin->back(), '/');
    }
    EXPECT_EQ(endpoints->version_manifest, "https://piston-meta.mojang.com");
    EXPECT_EQ(endpoints->default_update_feed_url(), "https://vornlauncher.net/updates/manifest.json");
}

TEST(ServiceEndpoints, OverridesAcceptHttpsOrLoopbackHttpOnly) {
    struct Case {
        std::string value;
        bool accepted;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"https://mirror.example", true, "https://mirror.example"},
        {"https://mirror.example/prefix/", true, "https://mirror.example/prefix"},
        {"http://127.0.0.1:8123", true, "http://127.0.0.1:8123"},
        {"http://localhost:9/meta", true, "http://localhost:9/meta"},
        {"http://[::1]:9", true, "http://[::1]:9"},
        {"http://LOCALHOST:9", true, "http://LOCALHOST:9"},
        {"http://mirror.example", false, ""},
        {"http://localhost.evil.example", false, ""},
        {"http://127.0.0.2:9", false, ""},
        {"ftp://127.0.0.1", false, ""},
        {"https://user:pw@mirror.example", false, ""},
        {"https://mirror.example/?q=1", false, ""},
        {"mirror.example", false, ""},
    };
    for (const auto& c : cases) {
        auto endpoints = from({{"VORN_FABRIC_META_URL", c.value}});
        ASSERT_EQ(endpoints.ok(), c.accepted) << c.value;
        if (c.accepted) {
            EXPECT_EQ(endpoints->fabric_meta, c.stored);
        } else {
            // A refused value fails the whole call, and the error names the variable that held it.
            EXPECT_NE(endpoints.error().find("VORN_FABRIC_META_URL"), std::string::npos);
        }
    }
    auto all =
        from({{"VORN_UPDATE_FEED_URL", "http://127.0.0.1:1"}, {"VORN_MS_LOGIN_URL", "http://127.0.0.1:2"}});
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->default_update_feed_url(), "http://127.0.0.1:1/updates/manifest.json");
    EXPECT_EQ(all->ms_login, "http://127.0.0.1:2");
}

}  // namespace
}  // namespace vorn
