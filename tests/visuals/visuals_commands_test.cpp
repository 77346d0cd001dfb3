// set_instance_vorn_visuals on a started core.
#include "visuals/visuals_commands.h"

#include <gtest/gtest.h>

#include "lib/instance_dirs.h"
#include "lib/stores.h"
#include "model/json_io.h"
#include "support/core_fixture.h"
#include "support/fake_services.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;
using test::FakeServices;
using testing::read_file;
using testing::write_file;

// The fixture hands CoreFixture a hook that points the platform's Modrinth endpoint at the local
// fake `modrinth`, so any lookup or download the command makes goes to this fake instead of the
// network.
class SetInstanceVornVisuals : public ::testing::Test {
  protected:
    SetInstanceVornVisuals()
        : fx({}, [this](Platform& platform) {
              auto endpoints = std::make_shared<ServiceEndpoints>();
              endpoints->modrinth = modrinth.url();
              platform.endpoints = endpoints;
          }) {}

    // Appends under the state's lock, so the command sees the record exactly as it would one
    // loaded at start-up.
    void add(Instance instance) {
        auto instances = fx.state().instances.lock();
        instances->push_back(std::move(instance));
    }
    // Every record built here has id "inst-1" and folder "Pack", which `mods()` and
    // `stored_pack()` depend on; only the game version and loader fields vary.
    static Instance pack(std::string mc_version, std::string loader, std::string loader_version) {
        Instance i;
        i.id = "inst-1";
        i.name = "Pack";
        i.folder_name = "Pack";
        i.mc_version = std::move(mc_version);
        i.loader = std::move(loader);
        i.loader_version = std::move(loader_version);
        return i;
    }
    fs::path mods() { return instance_dir(fx.state().dirs, "Pack") / "mods"; }
    // Reads what the command wrote to instances.json under the fixture root; `.value()` throws if
    // that file is missing or unparsable, so the test fails at this point.
    std::vector<Instance> stored() {
        return read_json_text<std::vector<Instance>>(read_file(fx.root() / "instances.json")).value();
    }
    // Returns a default Instance when "inst-1" is absent, so comparisons against it fail instead
    // of crashing.
    Instance stored_pack() {
        for (auto& i : stored()) {
            if (i.id == "inst-1") return i;
        }
        return {};
    }

    // Declared before `fx`, and members are built in declaration order, so `modrinth.url()` is
    // valid whenever fx's hook runs, including during fx's construction.
    FakeServices modrinth;
    testing::CoreFixture fx;
};

// A Fabric API jar is already in the folder, so nothing is fetched; the forge record with an empty
// loader version comes back as fabric 0.20.1, and the reply must equal the stored record.
// Switching off removes the archive but keeps the loader as fabric.
TEST_F(SetInstanceVornVisuals, SwitchingOnMovesTheInstanceToFabric) {
    add(pack("26.1", "forge", ""));
    write_file(mods() / "fabric-api-0.130.0.jar", "api");
    auto reply = fx.call("set_instance_vorn_visuals", R"({"instanceId":"inst-1","enabled":true})");
    ASSERT_TRUE(reply.ok) << reply.body;
    auto answer = read_json_text<Instance>(reply.body).value();
    EXPECT_EQ(answer.loader, "fabric");
    EXPECT_EQ(answer.loader_version, "0.20.1");
    EXPECT_TRUE(answer.vorn_visuals);
    EXPECT_EQ(stored_pack(), answer);
    EXPECT_TRUE(fs::exists(mods() / "VornVisuals-26.x.jar"));

    reply = fx.call("set_instance_vorn_visuals", R"({"instanceId":"inst-1","enabled":false})");
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_FALSE(stored_pack().vorn_visuals);
    EXPECT_EQ(stored_pack().loader, "fabric");
    EXPECT_FALSE(fs::exists(mods() / "VornVisuals-26.x.jar"));
}

// Each refusal returns an error text and must not touch the stored record or the mods folder. The
// 1.20.1 pack keeps its pre-existing 26.x archive because the version check comes first.
TEST_F(SetInstanceVornVisuals, RefusalsLeaveRecordAndFolderAlone) {
    add(pack("1.20.1", "fabric", "0.16.0"));
    write_file(mods() / "VornVisuals-26.x.jar", "old");
    auto reply = fx.call("set_instance_vorn_visuals", R"({"instanceId":"inst-1","enabled":true})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "Vorn Visuals requires Minecraft 1.21.11 or above (current: 1.20.1).");
    EXPECT_TRUE(fs::exists(mods() / "VornVisuals-26.x.jar"));

    reply = fx.call("set_instance_vorn_visuals", R"({"instanceId":"nope","enabled":false})");
    EXPECT_EQ(reply.body, "Instance not found");

    // An installation failure keeps the loader as stored.
    {
        // The braces release the lock before the command runs, because the command reads and
        // writes this same list.
        auto instances = fx.state().instances.lock();
        instances->back() = pack("1.21.11", "quilt", "");
    }
    // Enabling fails for this quilt record, and the loader stays "quilt", so the switch to fabric
    // is kept only when installation succeeds.
    reply = fx.call("set_instance_vorn_visuals", R"({"instanceId":"inst-1","enabled":true})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(fx.state().instances.lock()->back().loader, "quilt");
}

// No Fabric API jar is present, so the command looks one up on the fake and downloads it. The
// lookup handler edits the record mid-download. The reply and the stored record must keep those
// edits and the existing loader version 0.18.0. So the command must apply its change to the
// current record, not write back a copy taken before the download.
TEST_F(SetInstanceVornVisuals, AnEditDuringTheDownloadStays) {
    add(pack("26.1", "fabric", "0.18.0"));
    modrinth.on("GET", "/files/api.jar", FakeResponse::bytes("api"));
    // `on_call` runs its body while the request is being served, so the rename lands between the
    // command's start and its final write.
    modrinth.on_call("GET", "/v2/project/P7dR8mSH/version", [this](const test::RecordedRequest&) {
        {
            auto instances = fx.state().instances.lock();
            instances->back().name = "Renamed meanwhile";
            instances->back().ram_mb = 8192;
        }
        return FakeResponse::json(R"([{"files":[{"filename":"fabric-api.jar","url":")" +
                                  modrinth.url("/files/api.jar") + R"("}]}])");
    });
    auto reply = fx.call("set_instance_vorn_visuals", R"({"instanceId":"inst-1","enabled":true})");
    ASSERT_TRUE(reply.ok) << reply.body;
    auto answer = read_json_text<Instance>(reply.body).value();
    EXPECT_EQ(answer.name, "Renamed meanwhile");
    EXPECT_EQ(answer.ram_mb, 8192u);
    EXPECT_TRUE(answer.vorn_visuals);
    EXPECT_EQ(answer.loader_version, "0.18.0");
    EXPECT_EQ(stored_pack(), answer);
    EXPECT_EQ(read_file(mods() / "fabric-api.jar"), "api");
}

}  // namespace
}  // namespace vorn
