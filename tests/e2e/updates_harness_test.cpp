// Companion updates through the command harness started under umask 002 (usual where each user has a
// private group): what the launcher makes for itself still passes the "bundled_mods" trust rule.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "net/digest.h"
#include "support/fake_services.h"
#include "support/live_harness.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::FakeResponse;

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

TEST(UpdatesUnderLooseUmask, InstalledArchiveIsUsedAndNotOfferedAgain) {
    testing::TempHome home;
    test::FakeServices feed;
    const std::string archive = "companion 26.x, newer";
    feed.on("GET", "/files/VornVisuals-26.x.jar", FakeResponse::bytes(archive));
    feed.on("GET", "/manifest.json",
            FakeResponse::json(json{{"mods",
                                     {{"26.x",
                                       {{"version", "1.5.0"},
                                        {"fileName", "VornVisuals-26.x.jar"},
                                        {"url", feed.url("/files/VornVisuals-26.x.jar")},
                                        {"sha256", digest_hex(DigestKind::Sha256, archive)},
                                        {"sizeBytes", archive.size()}}}}}}
                                   .dump()));
    const fs::path mods = home.data_root() / "instances" / "Pack" / "mods";
    testing::write_file(mods / "fabric-api.jar", "api");
    testing::write_file(home.data_root() / "instances.json",
                        json::array({{{"id", "inst-pack"},
                                      {"name", "Pack"},
                                      {"folderName", "Pack"},
                                      {"mcVersion", "26.1"},
                                      {"loader", "fabric"},
                                      {"loaderVersion", "0.20.1"},
                                      {"vornVisuals", true}}})
                            .dump());

    // The archives' folder as an older run under this umask left it.
    fs::create_directories(home.data_root() / "bundled_mods");
    fs::permissions(home.data_root() / "bundled_mods", fs::perms::group_write, fs::perm_options::add);

    const mode_t old_umask = ::umask(002);  // inherited by the harness at its start; ours is restored at once
    test::LiveHarness harness(VORN_BUILD_DIR "/vorn-harness", home.env());
    ::umask(old_umask);

    const std::string override_url = json(feed.url("/manifest.json")).dump();
    harness.send(R"({"id":1,"cmd":"install_updates","args":{"overrideUrl":)" + override_url + "}}");
    json installed = harness.answer(1);
    ASSERT_EQ(installed["ok"], true) << installed;
    EXPECT_EQ(installed["value"]["updatedMods"], json({"Vorn Visuals (26.x) v1.5.0"}));
    EXPECT_EQ(installed["value"]["syncedInstances"], json({"Pack"}));

    // Nothing the launcher made for itself is open to the group.
    for (const fs::path& made : {home.data_root() / "bundled_mods", home.data_root() / "bundled_mods" / "VornVisuals-26.x.jar",
                                 home.data_root() / "update_staging", home.data_root() / "game",
                                 home.data_root() / "instances", home.data_root() / "runtimes", home.data_root() / "backups",
                                 mods / "VornVisuals-26.x.jar"}) {
        EXPECT_EQ(mode_of(made) & (S_IWGRP | S_IWOTH), 0u) << made << " " << std::oct << mode_of(made);
    }

    // Switching the mod off and on again takes the installed archive, not the built-in one.
    harness.send(R"({"id":2,"cmd":"set_instance_vorn_visuals","args":{"instanceId":"inst-pack","enabled":false}})");
    ASSERT_EQ(harness.answer(2)["ok"], true) << harness.answer(2);
    harness.send(R"({"id":3,"cmd":"set_instance_vorn_visuals","args":{"instanceId":"inst-pack","enabled":true}})");
    ASSERT_EQ(harness.answer(3)["ok"], true) << harness.answer(3);
    EXPECT_EQ(testing::read_file(mods / "VornVisuals-26.x.jar"), archive);

    // The update is not offered again.
    harness.send(R"({"id":4,"cmd":"check_updates","args":{"overrideUrl":)" + override_url + "}}");
    json check = harness.answer(4)["value"];
    EXPECT_EQ(check["installedMods"]["26.x"], "1.5.0") << check;
    EXPECT_EQ(check["items"], json::array()) << check;
    EXPECT_EQ(harness.finish(), 0);
}

}  // namespace
}  // namespace vorn
