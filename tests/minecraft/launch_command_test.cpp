/*
 * Tests the launch_instance command through a CoreFixture. Refusals for an unknown instance, an
 * unmet visuals version, a running game or a held job must leave the job table as they found it.
 * With backupConfigsOnLaunch on, options.txt and config are copied into a stamped backups folder
 * before the first download.
 */
#include "minecraft/launch_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "support/core_fixture.h"
#include "support/fake_services.h"

namespace vorn {
namespace {

using nlohmann::json;

// One 1.20.1 instance with vornVisuals on, so a plain launch is refused at the version check
// before any reservation is taken.
void write_instances(const testing::TempHome& home) {
    json instances = json::array(
        {{{"id", "inst-old"}, {"name", "Old"}, {"folderName", "Old"}, {"mcVersion", "1.20.1"}, {"loader", "vanilla"},
          {"loaderVersion", ""}, {"vornVisuals", true}}});
    testing::write_file(home.data_root() / "instances.json", instances.dump());
}

TEST(LaunchInstance, RefusedWhileRunningOrLaunchingAndReservationsEnd) {
    testing::CoreFixture core(write_instances);
    auto launch = [&](const std::string& args) { return core.call("launch_instance", args); };

    // Failures before the pipeline leave no reservation behind: the same call fails the same way again.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(launch(R"({"instanceId":"nope"})").body, "Instance not found");
        EXPECT_EQ(launch(R"({"instanceId":"inst-old"})").body,
                  "Vorn Visuals requires Minecraft 1.21.11 or above (this instance is 1.20.1).");
    }
    EXPECT_TRUE(core.state().running->lock()->jobs.empty());

    (*core.state().running->lock())["inst-old"] = RunningGame{"inst-old", "Old", "1.20.1", "t", nullptr, 1};
    EXPECT_EQ(launch(R"({"instanceId":"inst-old"})").body, "This instance is already running.");
    core.state().running->lock()->clear();

    // Another caller's job (number 99) holds the id. withVornVisuals false removes the visuals
    // refusal, so the answer comes from that job, and the job must stay untouched.
    core.state().running->lock()->jobs.emplace("inst-old", ActiveJob{InstanceJob::launch, 99});
    auto refused = launch(R"({"instanceId":"inst-old","withVornVisuals":false})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "This instance is already running.");
    EXPECT_EQ(core.state().running->lock()->jobs.find("inst-old")->second.number, 99u);  // someone else's stays
}

// The settings' switch reaches the launch: with it on, the configuration is copied before anything
// is fetched (here the launch then fails at the manifest, which the empty fake does not serve).
TEST(LaunchInstance, BacksUpTheConfigurationWhenTheSettingIsOn) {
    namespace fs = std::filesystem;
    test::FakeServices fake;
    // Starts with the backup setting off, an offline account set active and two configuration
    // files to copy.
    auto prepare = [](const testing::TempHome& home) {
        testing::write_file(home.data_root() / "instances.json",
                            json::array({{{"id", "inst-1"}, {"name", "Pack"}, {"folderName", "Pack"},
                                          {"mcVersion", "1.20.1"}, {"loader", "vanilla"}, {"loaderVersion", ""}}})
                                .dump());
        testing::write_file(home.data_root() / "accounts.json",
                            R"([{"id":"offline-1","username":"Tester","uuid":"u","type":"offline"}])");
        testing::write_file(home.data_root() / "settings.json",
                            R"({"activeAccountId":"offline-1","backupConfigsOnLaunch":false})");
        testing::write_file(home.data_root() / "instances" / "Pack" / "options.txt", "fov:90");
        testing::write_file(home.data_root() / "instances" / "Pack" / "config" / "mod.json", "{}");
    };
    testing::CoreFixture core(prepare, [&](Platform& platform) {
        ServiceEndpoints endpoints;
        // Every endpoint points at the fake, which serves nothing, so each launch fails at the
        // version manifest.
        for (std::string* origin : {&endpoints.version_manifest, &endpoints.fabric_meta, &endpoints.adoptium,
                                    &endpoints.modrinth, &endpoints.mc_services}) {
            *origin = fake.url();
        }
        platform.endpoints = std::make_shared<const ServiceEndpoints>(endpoints);
    });
    fs::path backups = core.root() / "backups";
    auto launch = [&] { return core.call("launch_instance", R"({"instanceId":"inst-1"})"); };

    EXPECT_FALSE(launch().ok);
    // One manifest request proves the launch ran past where a backup would be taken. fs::is_empty
    // also requires the backups folder to exist.
    EXPECT_EQ(fake.count("/mc/game/version_manifest_v2.json"), 1u);  // the launch got past the backup step
    EXPECT_TRUE(fs::is_empty(backups));

    ASSERT_TRUE(core.call("save_launcher_settings",
                          R"({"newSettings":{"activeAccountId":"offline-1","backupConfigsOnLaunch":true}})")
                    .ok);
    EXPECT_FALSE(launch().ok);
    ASSERT_TRUE(fs::is_directory(backups / "Pack"));
    // Each launch writes one stamped folder under the instance's name; one launch leaves exactly
    // one.
    std::vector<fs::path> stamps(fs::directory_iterator(backups / "Pack"), fs::directory_iterator());
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(testing::read_file(stamps[0] / "options.txt"), "fov:90");
    EXPECT_EQ(testing::read_file(stamps[0] / "config" / "mod.json"), "{}");
}

}  // namespace
}  // namespace vorn
