#include "minecraft/launch_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "support/core_fixture.h"

namespace vorn {
namespace {

using nlohmann::json;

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
    EXPECT_TRUE(core.state().running->lock()->launching.empty());

    (*core.state().running->lock())["inst-old"] = RunningGame{"inst-old", "Old", "1.20.1", "t", nullptr, 1};
    EXPECT_EQ(launch(R"({"instanceId":"inst-old"})").body, "This instance is already running.");
    core.state().running->lock()->clear();

    core.state().running->lock()->launching["inst-old"] = 99;
    auto refused = launch(R"({"instanceId":"inst-old","withVornVisuals":false})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "This instance is already running.");
    EXPECT_EQ(core.state().running->lock()->launching.at("inst-old"), 99u);  // someone else's stays
}

}  // namespace
}  // namespace vorn
