// Editing, duplication, deletion and opening of instances: in process where the state or the opener
// is looked at, end to end through the harness for the folders.
#include "minecraft/instance_commands.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "lib/app_state.h"
#include "lib/instance_jobs.h"
#include "lib/stores.h"
#include "minecraft/instance_creation.h"
#include "minecraft/instance_harness.h"
#include "model/json_io.h"
#include "modpacks/fake_modrinth.h"
#include "platform/folder_walk.h"
#include "platform/work_folder.h"
#include "support/core_fixture.h"
#include "support/eventually.h"
#include "support/fake_platform.h"
#include "support/fake_services.h"
#include "support/outside_file_fixtures.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_file;
using testing::write_file;

// --- in process ---

struct Fixture {
    testing::CoreFixture f;
    fs::path folder = f.root() / "instances" / "Vorn";  // the default instance's folder

    void break_saves() {
        fs::remove(f.root() / "instances.json");
        fs::create_directory(f.root() / "instances.json");
    }
    std::vector<Instance> in_memory() { return clone_instance_list(*f.state().instances.lock()); }
};

TEST(InstanceCommandsInProcess, DeletionIsRefusedWhileTheGameRuns) {
    Fixture x;
    fs::create_directories(x.folder / "mods");
    RunningGame game;
    game.instance_id = "vorn-default";
    x.f.state().running->lock()->emplace("vorn-default", std::move(game));
    for (bool files : {true, false}) {
        auto reply = x.f.call("delete_instance", json{{"instanceId", "vorn-default"}, {"deleteFiles", files}}.dump());
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.body, "Stop the running game before deleting this instance.");
    }
    EXPECT_EQ(x.in_memory().size(), 1u);
    EXPECT_TRUE(fs::exists(x.folder / "mods"));
}

// The store forgets the instance before any of its files goes: a save that fails leaves the folder
// whole, so an interruption can never leave a stored record of half an instance.
TEST(InstanceCommandsInProcess, DeletionSavesTheRecordAwayBeforeTheFolderGoes) {
    Fixture x;
    write_file(x.folder / "saves" / "World" / "level.dat", "world");
    x.break_saves();
    auto failed = x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})");
    EXPECT_EQ(failed.body, "Is a directory");
    EXPECT_TRUE(x.in_memory().empty());
    EXPECT_EQ(read_file(x.folder / "saves" / "World" / "level.dat"), "world");

    // Once the record is stored away, the folder goes.
    Fixture y;
    write_file(y.folder / "mods" / "a.jar", "a");
    ASSERT_TRUE(y.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})").ok);
    EXPECT_EQ(json::parse(read_file(y.f.root() / "instances.json")), json::array());
    EXPECT_FALSE(fs::exists(y.folder));
}

// A launch that is still preparing holds the instance: deleting it then is refused, saying so.
TEST(InstanceCommandsInProcess, DeletionIsRefusedWhileALaunchPrepares) {
    test::FakeServices fake;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    fake.on_call("GET", "/mc/game/version_manifest_v2.json", [released](const test::RecordedRequest&) {
        released.wait();
        return test::FakeResponse::text("unavailable", 503);
    });
    auto prepare = [](const testing::TempHome& home) {
        write_file(home.data_root() / "accounts.json",
                   R"([{"id":"offline-1","username":"Tester","uuid":"u","type":"offline"}])");
        write_file(home.data_root() / "settings.json",
                   R"({"activeAccountId":"offline-1","backupConfigsOnLaunch":false})");
    };
    Fixture x{testing::CoreFixture(prepare, [&](Platform& platform) {
        auto endpoints = std::make_shared<ServiceEndpoints>();
        endpoints->version_manifest = fake.url();
        platform.endpoints = endpoints;
    })};
    write_file(x.folder / "saves" / "World" / "level.dat", "world");

    std::thread launch(
        [&] { (void)x.f.call("launch_instance", R"({"instanceId":"vorn-default","withVornVisuals":false})"); });
    const bool preparing =
        testing::eventually([&] { return fake.count("/mc/game/version_manifest_v2.json") == 1; });
    auto refused = x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})");
    release.set_value();
    launch.join();
    ASSERT_TRUE(preparing);
    EXPECT_EQ(refused.body, "Vorn is being launched.");
    EXPECT_EQ(x.in_memory().size(), 1u);
    EXPECT_EQ(read_file(x.folder / "saves" / "World" / "level.dat"), "world");

    // The launch has failed and let go: now the instance goes.
    ASSERT_TRUE(x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})").ok);
    EXPECT_FALSE(fs::exists(x.folder));
}

// A failed save answers its text. An update or a duplicate that could not be saved leaves nothing behind (a
// copy no store names is neither listed nor kept on disk); a removal keeps its change in memory, and the
// next save that works writes what memory holds.
TEST(InstanceCommandsInProcess, AFailedSaveAnswersItsText) {
    Fixture x;
    write_file(x.folder / "mods" / "a.jar", "a");
    const auto folders_before = testing::regular_files_below(x.f.root() / "instances");
    x.break_saves();
    const std::string name = x.in_memory().front().name;
    auto edited = x.in_memory().front();
    edited.name = "";
    auto update = x.f.call("update_instance", json{{"updated", json::parse(to_compact_json(edited))}}.dump());
    EXPECT_EQ(update.body, "Is a directory");
    EXPECT_EQ(x.in_memory().front().name, name);

    auto duplicate = x.f.call("duplicate_instance", R"({"instanceId":"vorn-default"})");
    EXPECT_FALSE(duplicate.ok);
    EXPECT_EQ(duplicate.body, "Is a directory");
    ASSERT_EQ(x.in_memory().size(), 1u);
    EXPECT_EQ(x.in_memory().front().name, name);
    EXPECT_EQ(testing::regular_files_below(x.f.root() / "instances"), folders_before);

    auto removed = x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":false})");
    EXPECT_EQ(removed.body, "Is a directory");
    EXPECT_TRUE(x.in_memory().empty());

    // An unknown id saves nothing; the next save that works writes everything memory holds.
    fs::remove(x.f.root() / "instances.json");
    ASSERT_TRUE(x.f.call("delete_instance", R"({"instanceId":"none","deleteFiles":true})").ok);
    EXPECT_FALSE(fs::exists(x.f.root() / "instances.json"));
    ASSERT_TRUE(create_instance(x.f.state(), CreateInstanceInput{"Next", "1.21.11", "fabric", "", {}, {}, {}, {}}));
    auto stored = json::parse(read_file(x.f.root() / "instances.json"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["name"], "Next");
}

TEST(InstanceCommandsInProcess, OpenFolderJoinsTheSubFolderSafely) {
    Fixture x;
    struct Case {
        json sub;
        std::string opened;  // below the instance folder; empty: refused
    };
    const std::vector<Case> cases = {
        {nullptr, "."},
        {"", "."},
        {"saves", "saves"},
        {"saves/Other", "saves/Other"},
        // "\\" is part of a folder's name here: the world "My\\World", never "My" holding "World".
        {"saves/My\\World", "saves/My\\World"},
        {"saves\\..\\..\\Elsewhere", "saves\\..\\..\\Elsewhere"},
        {"../Elsewhere", ""},
        {"/tmp/abs", ""},
        {"C:\\Windows", ""},
        {"saves//x", ""},
    };
    for (const auto& c : cases) {
        x.f.opener->opened.clear();
        json args = {{"instanceId", "vorn-default"}};
        if (!c.sub.is_null()) args["subFolder"] = c.sub;
        auto reply = x.f.call("open_instance_folder", args.dump());
        if (c.opened.empty()) {
            EXPECT_EQ(reply.body, "Invalid folder name") << c.sub;
            EXPECT_TRUE(x.f.opener->opened.empty()) << c.sub;
            continue;
        }
        ASSERT_TRUE(reply.ok) << c.sub << ": " << reply.body;
        EXPECT_EQ(reply.body, "null");
        const fs::path expected = c.opened == "." ? x.folder : x.folder / c.opened;
        ASSERT_EQ(x.f.opener->opened.size(), 1u);
        EXPECT_EQ(x.f.opener->opened[0], expected);
        EXPECT_TRUE(fs::is_directory(expected));
    }
    EXPECT_FALSE(fs::exists(x.f.root() / "instances" / "Elsewhere"));
    EXPECT_FALSE(fs::exists(x.folder / "saves" / "My"));

    EXPECT_EQ(x.f.call("open_instance_folder", R"({"instanceId":"nope"})").body, "Instance not found");
    x.f.opener->fail_with = "No such file or directory";
    EXPECT_EQ(x.f.call("open_instance_folder", R"({"instanceId":"vorn-default"})").body, "No such file or directory");
}

// The system would end a path at a NUL: a Java path holding one is not stored, a folder name holding one
// opens and makes nothing, and each refusal names the path. A bare name stays a Java path as typed.
TEST(InstanceCommandsInProcess, PathsHoldingANulAreRefusedNamingThem) {
    using namespace std::string_literals;
    Fixture x;
    const std::string stored = read_file(x.f.root() / "instances.json");
    auto edited = x.in_memory().front();
    edited.java_path = "/usr/bin/java\0 -evil"s;
    auto update = x.f.call("update_instance", json{{"updated", json::parse(to_compact_json(edited))}}.dump());
    EXPECT_EQ(update.body,
              "The path of the Java runtime holds a NUL character, which no file name can hold: /usr/bin/java\\0 -evil");
    EXPECT_EQ(x.in_memory().front().java_path, "");
    EXPECT_EQ(read_file(x.f.root() / "instances.json"), stored);
    edited.java_path = "java";
    ASSERT_TRUE(x.f.call("update_instance", json{{"updated", json::parse(to_compact_json(edited))}}.dump()).ok);
    EXPECT_EQ(x.in_memory().front().java_path, "java");

    auto opened = x.f.call("open_instance_folder",
                           json{{"instanceId", "vorn-default"}, {"subFolder", "saves/A\0/x"s}}.dump());
    EXPECT_EQ(opened.body,
              "The path of the folder to open holds a NUL character, which no file name can hold: saves/A\\0/x");
    EXPECT_TRUE(x.f.opener->opened.empty());
    EXPECT_FALSE(fs::exists(x.folder / "saves" / "A"));

    // A folder that cannot be made is named with the reason.
    write_file(x.folder / "screenshots", "a file where the folder would be");
    auto blocked = x.f.call("open_instance_folder", R"({"instanceId":"vorn-default","subFolder":"screenshots/2026"})");
    EXPECT_EQ(blocked.body, "Could not create " + (x.folder / "screenshots" / "2026").string() + ": Not a directory");
    EXPECT_TRUE(x.f.opener->opened.empty());
}

// Deep folders are copied whole however few descriptors are left: every file of the four folders, the
// ones at the bottom of each deep folder included.
TEST(InstanceCommandsInProcess, DuplicationCopiesDeepFoldersWholeWithFewDescriptors) {
    Fixture x;
    std::set<std::string> expected;
    for (const char* name : {"mods", "config", "resourcepacks", "shaderpacks"}) {
        for (const auto& file : testing::make_files_beside_deep_folder(x.folder / name))
            expected.insert(file.lexically_relative(x.folder).generic_string());
    }
    Result<Instance> copy = error("not run");
    {
        testing::FewFreeDescriptors few(3);
        copy = duplicate_instance(x.f.state(), "vorn-default");
    }
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(testing::regular_files_below(x.f.root() / "instances" / copy->folder_name), expected);
}

// Every job against every holder of the instance, each command run for real. A removal in progress
// counts as the instance being gone; readers run beside a game and each other.
TEST(InstanceCommandsInProcess, JobsOnOneInstanceExcludeEachOtherWhereTheyConflict) {
    Fixture x;
    write_file(x.folder / "mods" / "a.jar", "a");
    const std::string out = (x.f.home.path() / "out.mrpack").string();
    const std::string no_account = "No active account selected";  // a launch let through stops here
    struct Case {
        std::string holder;
        std::string delete_answer, duplicate_answer, export_answer, launch_answer;  // "" lets it through
    };
    const std::string running = "This instance is already running.";
    const std::vector<Case> cases = {
        {"game", "Stop the running game before deleting this instance.", "", "", running},
        {"launch", "Vorn is being launched.", "", "", running},
        {"duplicate", "Vorn is being duplicated.", "", "", ""},
        {"export", "Vorn is being exported.", "", "", ""},
        {"write", "Vorn is being updated.", "", "", ""},
        {"removal", "", "Instance not found", "Instance not found", "Instance not found"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<InstanceReservation> held;
        if (c.holder == "game") {
            x.f.state().running->lock()->emplace("vorn-default", RunningGame{"vorn-default", "Vorn", "", "", nullptr, 1});
        } else {
            const InstanceJob job = c.holder == "launch"      ? InstanceJob::launch
                                    : c.holder == "duplicate" ? InstanceJob::duplicate
                                    : c.holder == "export"    ? InstanceJob::export_pack
                                    : c.holder == "write"     ? InstanceJob::write
                                                              : InstanceJob::removal;
            held = reserve_instance(x.f.state().running, "vorn-default", job).reservation;
            ASSERT_TRUE(held) << c.holder;
        }
        auto removed = x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})");
        if (c.delete_answer.empty()) {
            // Another call is removing it: answered as already gone.
            ASSERT_TRUE(removed.ok) << removed.body;
            for (const auto& record : json::parse(removed.body)) EXPECT_NE(record["id"], "vorn-default");
        } else {
            EXPECT_EQ(removed.body, c.delete_answer) << c.holder;
        }
        auto copied = x.f.call("duplicate_instance", R"({"instanceId":"vorn-default"})");
        EXPECT_EQ(copied.ok ? "" : copied.body, c.duplicate_answer) << c.holder;
        auto exported = x.f.call("export_mrpack", json{{"instanceId", "vorn-default"}, {"outputPath", out}}.dump());
        EXPECT_EQ(exported.ok ? "" : exported.body, c.export_answer) << c.holder;
        auto launched = x.f.call("launch_instance", R"({"instanceId":"vorn-default","withVornVisuals":false})");
        ASSERT_FALSE(launched.ok);
        EXPECT_EQ(launched.body.starts_with(no_account) ? "" : launched.body, c.launch_answer) << c.holder;

        x.f.state().running->lock()->clear();
        held.reset();
        EXPECT_TRUE(x.f.state().running->lock()->jobs.empty()) << c.holder;  // every job let go
        EXPECT_EQ(read_file(x.folder / "mods" / "a.jar"), "a") << c.holder;
        EXPECT_EQ(x.in_memory().front().id, "vorn-default") << c.holder;
    }
}

// Hands out ids, except that once armed the next call waits for the test: the duplicate draws its new
// id after its copy is in place and before the record is saved.
class HeldUuids final : public UuidSource {
  public:
    Uuid next() override {
        if (armed.exchange(false)) {
            reached.set_value();
            release_future.wait();
        }
        return inner.next();
    }
    std::atomic<bool> armed{false};
    std::promise<void> reached, release;
    std::shared_future<void> release_future = release.get_future().share();

  private:
    testing::CountingUuidSource inner;
};

// A delete that comes while the instance is copied is refused, and the copy completes whole.
TEST(InstanceCommandsInProcess, DeletionIsRefusedWhileADuplicateCopiesAndTheCopyCompletesWhole) {
    auto uuids = std::make_shared<HeldUuids>();
    Fixture x{testing::CoreFixture({}, [&](Platform& platform) { platform.uuids = uuids; })};
    std::set<std::string> files;
    for (int i = 0; i < 20; ++i) {
        write_file(x.folder / "mods" / ("m" + std::to_string(i) + ".jar"), std::string(1000, 'm'));
        files.insert("mods/m" + std::to_string(i) + ".jar");
    }
    uuids->armed = true;
    Result<Instance> copy = error("not run");
    std::thread duplicate([&] { copy = duplicate_instance(x.f.state(), "vorn-default"); });
    uuids->reached.get_future().wait();
    auto refused = x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})");
    uuids->release.set_value();
    duplicate.join();

    EXPECT_EQ(refused.body, "Vorn is being duplicated.");
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(testing::regular_files_below(x.folder), files);
    EXPECT_EQ(testing::regular_files_below(x.f.root() / "instances" / copy->folder_name), files);
    EXPECT_EQ(json::parse(read_file(x.f.root() / "instances.json")).size(), 2u);
    // Once the copy is done, the source may go.
    ASSERT_TRUE(x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})").ok);
    EXPECT_FALSE(fs::exists(x.folder));
}

// A duplicate that cannot be completed leaves neither a record nor a folder, not even its work folder.
TEST(InstanceCommandsInProcess, AFailedDuplicateLeavesNothing) {
    Fixture x;
    write_file(x.folder / "mods" / "a.jar", "a");
    auto source = x.in_memory().front();
    source.name = std::string(251, 'n');  // with " Copy", too long a name for a folder
    ASSERT_TRUE(x.f.call("update_instance", json{{"updated", json::parse(to_compact_json(source))}}.dump()).ok);
    const auto before = testing::regular_files_below(x.f.root() / "instances");

    auto failed = x.f.call("duplicate_instance", R"({"instanceId":"vorn-default"})");
    EXPECT_EQ(failed.body, "File name too long");
    EXPECT_EQ(x.in_memory().size(), 1u);
    EXPECT_EQ(json::parse(read_file(x.f.root() / "instances.json")).size(), 1u);
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(x.f.root() / "instances"))
        folders.insert(entry.path().filename().string());
    EXPECT_EQ(folders, std::set<std::string>{"Vorn"});
    EXPECT_EQ(testing::regular_files_below(x.f.root() / "instances"), before);
}

// What an interrupted duplicate or save left is removed at the next start, and by the next duplicate or
// save; work that is still held (another launcher process filling it) stays.
TEST(InstanceCommandsInProcess, LeftoversOfInterruptedWorkGoAtTheNextStartOrJob) {
    auto leave_behind = [](const fs::path& root) {
        write_file(root / "instances" / ".duplicate~partial-Ab12Cd" / "mods" / "half.jar", "half");
        write_file(root / "instances.json.tmp-Xy34Zw", "[");
        write_file(root / "servers.json.tmp-Qq56Rr", "[");
    };
    Fixture x{testing::CoreFixture([&](const testing::TempHome& home) {
        write_file(home.data_root() / "instances.json", to_pretty_json(std::vector<Instance>{default_instance(system_clock())}));
        leave_behind(home.data_root());
    })};
    const fs::path root = x.f.root();
    EXPECT_FALSE(fs::exists(root / "instances" / ".duplicate~partial-Ab12Cd"));
    EXPECT_FALSE(fs::exists(root / "instances.json.tmp-Xy34Zw"));
    EXPECT_FALSE(fs::exists(root / "servers.json.tmp-Qq56Rr"));

    // Left again while the launcher runs: the next duplicate and the next save of that store clear them,
    // but not what another process still holds.
    leave_behind(root);
    auto held = WorkFolder::create(root / "instances", ".duplicate~partial-", 0755);
    ASSERT_TRUE(held) << held.error();
    ASSERT_TRUE(x.f.call("duplicate_instance", R"({"instanceId":"vorn-default"})").ok);
    EXPECT_FALSE(fs::exists(root / "instances" / ".duplicate~partial-Ab12Cd"));
    EXPECT_TRUE(fs::is_directory(held->path()));
    EXPECT_FALSE(fs::exists(root / "instances.json.tmp-Xy34Zw"));
    EXPECT_TRUE(fs::exists(root / "servers.json.tmp-Qq56Rr"));  // not the store that was saved
    ASSERT_TRUE(x.f.call("add_server", R"({"name":"S","address":"a","description":""})").ok);
    EXPECT_FALSE(fs::exists(root / "servers.json.tmp-Qq56Rr"));
}

// A duplicate copies every file or fails, naming what it could not copy; content folders that are links
// lead only inside the instance (one to a folder elsewhere, here the system's own, is not entered).
TEST(InstanceCommandsInProcess, DuplicationCopiesAllOrFailsAndStaysInside) {
    Fixture x;
    write_file(x.folder / "mods" / "a.jar", "a");
    write_file(x.folder / "kept" / "k.toml", "k");
    fs::create_directory_symlink(x.folder / "kept", x.folder / "config");
    fs::create_directory_symlink("/proc/self", x.folder / "resourcepacks");
    write_file(x.f.root() / "outside" / "o.zip", "o");
    fs::create_directory_symlink(x.f.root() / "outside", x.folder / "shaderpacks");
    auto copy = duplicate_instance(x.f.state(), "vorn-default");
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(testing::regular_files_below(x.f.root() / "instances" / copy->folder_name),
              (std::set<std::string>{"mods/a.jar", "config/k.toml"}));

    testing::write_file(testing::make_deep_folder(x.folder / "mods", kWalkDepthCeiling + 1) / "f.jar", "x");
    auto failed = duplicate_instance(x.f.state(), "vorn-default");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("Could not copy mods/deep/d0/d1/")) << failed.error();
    EXPECT_TRUE(failed.error().ends_with(": folders nested more than 256 deep")) << failed.error();
    EXPECT_EQ(x.in_memory().size(), 2u);  // the source and the first copy
}

// Every folder and file below `root`, a file with what it holds: whatever a job wrote shows.
std::map<std::string, std::string> entries_below(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).generic_string();
        entries[name] = entry.is_regular_file() ? read_file(entry.path()) : "<folder>";
    }
    return entries;
}

// Each command that writes into an instance, once a delete has begun: answered as for an instance
// already gone, with nothing written, opened or asked of a service. While a write is held, the delete
// is refused saying so, and the writers themselves still go on beside it and beside a running game.
TEST(InstanceCommandsInProcess, WritersAnswerNotFoundOnceADeleteHasBegunAndHoldItOffWhileTheyWrite) {
    test::FakeServices modrinth;  // never asked: a refused writer reaches no service
    Fixture x{testing::CoreFixture({}, [&](Platform& platform) {
        auto endpoints = std::make_shared<ServiceEndpoints>();
        endpoints->modrinth = modrinth.url();
        platform.endpoints = endpoints;
    })};
    write_file(x.folder / "mods" / "a.jar", "a");
    write_file(x.folder / "mods" / "VornVisuals-1.21.11.jar", "companion");
    const fs::path picked = x.f.home.path() / "picked" / "b.jar";
    write_file(picked, "b");
    const json id = "vorn-default";
    const std::vector<std::pair<std::string, json>> writers = {
        {"toggle_mod_file", {{"instanceId", id}, {"kind", "mod"}, {"fileName", "a.jar"}, {"enable", false}}},
        {"remove_mod_file", {{"instanceId", id}, {"kind", "mod"}, {"fileName", "a.jar"}}},
        {"copy_local_mods", {{"instanceId", id}, {"kind", "shaderpack"}, {"sourcePaths", {picked.string()}}}},
        {"open_instance_folder", {{"instanceId", id}, {"subFolder", "saves/New World"}}},
        {"modrinth_install_content", {{"projectId", "P"}, {"instanceId", id}}},
        {"set_instance_vorn_visuals", {{"instanceId", id}, {"enabled", false}}},
    };
    const auto before = entries_below(x.f.root() / "instances");
    {
        auto removal =
            reserve_instance(x.f.state().running, "vorn-default", InstanceJob::removal).reservation;
        ASSERT_TRUE(removal);
        for (const auto& [command, args] : writers) {
            auto reply = x.f.call(command, args.dump());
            EXPECT_EQ(reply.ok ? "answered " + reply.body : reply.body, "Instance not found") << command;
        }
    }
    EXPECT_EQ(entries_below(x.f.root() / "instances"), before);
    EXPECT_TRUE(x.f.opener->opened.empty());
    EXPECT_EQ(modrinth.count("/v2/project/P"), 0u);
    EXPECT_EQ(json::parse(read_file(x.f.root() / "instances.json"))[0]["id"], "vorn-default");

    auto write = reserve_instance(x.f.state().running, "vorn-default", InstanceJob::write).reservation;
    ASSERT_TRUE(write);
    x.f.state().running->lock()->emplace("vorn-default",
                                         RunningGame{"vorn-default", "Vorn", "", "", nullptr, 1});
    auto refused = x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})");
    EXPECT_EQ(refused.body, "Stop the running game before deleting this instance.");  // the first thing to do
    x.f.state().running->lock()->clear();
    refused = x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})");
    EXPECT_EQ(refused.body, "Vorn is being updated.");
    for (std::size_t i : {0, 2, 3}) {
        auto reply = x.f.call(writers[i].first, writers[i].second.dump());
        EXPECT_TRUE(reply.ok) << writers[i].first << ": " << reply.body;
    }
    EXPECT_EQ(read_file(x.folder / "mods" / "a.jar.disabled"), "a");
    EXPECT_EQ(read_file(x.folder / "shaderpacks" / "b.jar"), "b");
    EXPECT_TRUE(fs::is_directory(x.folder / "saves" / "New World"));
    write.reset();
    EXPECT_TRUE(x.f.state().running->lock()->jobs.empty());  // every writer let go
    ASSERT_TRUE(x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})").ok);
    EXPECT_FALSE(fs::exists(x.folder));
}

// Opens folders for the test, except that the first call waits until the test lets it go.
class HeldOpener final : public FolderOpener {
  public:
    Status open_folder(const std::filesystem::path&) override {
        reached.set_value();
        release_future.wait();
        return ok_status();
    }
    std::promise<void> reached, release;
    std::shared_future<void> release_future = release.get_future().share();
};

// A delete sent while a writer is in the middle of its work (a service answer or the folder's opening
// held open by the test) is refused, the writer completes whole, and only then may the instance go.
TEST(InstanceCommandsInProcess, ADeleteDuringAWriteIsRefusedAndTheWriteCompletes) {
    struct Case {
        std::string command;
        json args;
        std::string held;                // the request held open, or "" for the opener
        std::vector<std::string> files;  // what the writer leaves in the instance folder
    };
    const std::vector<Case> cases = {
        {"set_instance_vorn_visuals",
         {{"instanceId", "vorn-default"}, {"enabled", true}},
         "/v2/project/P7dR8mSH/version",
         {"mods/VornVisuals-26.x.jar", "mods/fabric-api-0.140.0.jar"}},
        {"modrinth_install_content",
         {{"projectId", "P"}, {"instanceId", "vorn-default"}},
         "/v2/project/P",
         {"mods/p.jar"}},
        {"open_instance_folder", {{"instanceId", "vorn-default"}, {"subFolder", "saves"}}, "", {}},
    };
    for (const auto& c : cases) {
        test::FakeServices modrinth;
        test::FakeModrinth catalogue(modrinth);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto opener = std::make_shared<HeldOpener>();
        Fixture x{testing::CoreFixture({}, [&](Platform& platform) {
            auto endpoints = std::make_shared<ServiceEndpoints>();
            endpoints->modrinth = modrinth.url();
            platform.endpoints = endpoints;
            platform.opener = opener;
        })};
        x.f.state().instances.lock()->front().mc_version = "26.1";  // a line whose companion is built in
        const json api_file = catalogue.file("fabric-api-0.140.0.jar", "api");
        const json p_version = test::FakeModrinth::version("vp", json::array({catalogue.file("p.jar", "p")}));
        catalogue.versions("P", "26.1", "fabric", json::array({p_version}));
        modrinth.on_call("GET", "/v2/project/P7dR8mSH/version", [&](const test::RecordedRequest&) {
            if (c.held == "/v2/project/P7dR8mSH/version") released.wait();
            return test::FakeResponse::json(json::array({{{"files", json::array({api_file})}}}).dump());
        });
        modrinth.on_call("GET", "/v2/project/P", [&](const test::RecordedRequest&) {
            if (c.held == "/v2/project/P") released.wait();
            return test::FakeResponse::json(R"({"project_type":"mod","title":"P"})");
        });

        CommandReply written;
        std::thread writer([&] { written = x.f.call(c.command, c.args.dump()); });
        const bool holding =
            c.held.empty()
                ? opener->reached.get_future().wait_for(std::chrono::minutes(1)) == std::future_status::ready
                : testing::eventually([&] { return modrinth.count(c.held) == 1; });
        auto refused = x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})");
        release.set_value();
        opener->release.set_value();
        writer.join();
        ASSERT_TRUE(holding) << c.command;

        EXPECT_EQ(refused.body, "Vorn is being updated.") << c.command;
        ASSERT_TRUE(written.ok) << c.command << ": " << written.body;
        for (const auto& file : c.files) EXPECT_TRUE(fs::is_regular_file(x.folder / file)) << file;
        ASSERT_EQ(x.in_memory().size(), 1u) << c.command;
        if (c.command == "set_instance_vorn_visuals") {
            EXPECT_EQ(json::parse(written.body)["vornVisuals"], true);
            EXPECT_EQ(json::parse(read_file(x.f.root() / "instances.json"))[0]["vornVisuals"], true);
        }

        // The write is done: now the instance goes, with everything the writer put there.
        ASSERT_TRUE(x.f.call("delete_instance", R"({"instanceId":"vorn-default","deleteFiles":true})").ok);
        EXPECT_FALSE(fs::exists(x.folder)) << c.command;
        EXPECT_EQ(json::parse(read_file(x.f.root() / "instances.json")), json::array());
    }
}

// --- end to end ---

class InstanceCommands : public testing::InstanceHarness {};

TEST_F(InstanceCommands, UpdateStoresTheRecordAsSentAndKeepsItsPlace) {
    store_instances(json::array({record("inst-a", "A", "A"), record("inst-b", "B", "B")}));
    auto edited = record("inst-a", "", "Elsewhere", {{"prepared", true}, {"playtimeMinutes", 90}, {"createdAt", "x"}});
    auto r = run({call(1, "update_instance", {{"updated", edited}}),
                  call(2, "update_instance", {{"updated", record("inst-z", "Z", "Z")}})});
    auto v = value(r, 1);
    EXPECT_EQ(v["name"], "");
    EXPECT_EQ(v["folderName"], "Elsewhere");
    EXPECT_EQ(v["ramMb"], 4096);  // an absent field takes its default
    EXPECT_EQ(error_of(r, 2), "Instance not found");
    auto stored = stored_instances();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], v);
    EXPECT_EQ(stored[1]["id"], "inst-b");
    EXPECT_FALSE(fs::exists(instances_dir() / "Elsewhere"));
}

TEST_F(InstanceCommands, DuplicationCopiesContentOnly) {
    store_instances(json::array({record("inst-s", "Survival", "Survival",
                                        {{"prepared", true}, {"vornVisuals", true}, {"playtimeMinutes", 42},
                                         {"lastPlayed", "2026-01-01T00:00:00+00:00"}, {"summary", "mine"}})}));
    const fs::path src = instances_dir() / "Survival";
    write_file(src / "mods" / "sub" / "a.jar", "a");
    write_file(src / "config" / "c.toml", "c");
    fs::create_directories(src / "config" / "empty");
    write_file(src / "resourcepacks" / "r.zip", "r");
    write_file(src / "saves" / "World" / "level.dat", "w");
    write_file(src / "options.txt", "o");
    write_file(src / "logs" / "latest.log", "l");
    write_file(home.path() / "outside" / "big.jar", "not copied");
    fs::create_symlink(home.path() / "outside" / "big.jar", src / "mods" / "link.jar");
    fs::create_directory_symlink(home.path() / "outside", src / "config" / "linkdir");

    auto first = run({call(1, "duplicate_instance", {{"instanceId", "inst-s"}}),
                      call(2, "duplicate_instance", {{"instanceId", "inst-none"}})});
    auto copy = value(first, 1);
    EXPECT_EQ(error_of(first, 2), "Instance not found");
    EXPECT_EQ(copy["name"], "Survival Copy");
    EXPECT_EQ(copy["folderName"], "Survival Copy");
    EXPECT_NE(copy["id"], "inst-s");
    EXPECT_EQ(copy["lastPlayed"], "");
    EXPECT_NE(copy["createdAt"], "");
    for (const char* kept : {"prepared", "vornVisuals", "playtimeMinutes", "summary", "mcVersion", "loaderVersion"})
        EXPECT_EQ(copy[kept], stored_instances()[0][kept]) << kept;

    std::set<std::string> files;
    const fs::path dst = instances_dir() / "Survival Copy";
    for (auto it = fs::recursive_directory_iterator(dst); it != fs::recursive_directory_iterator(); ++it)
        files.insert(it->path().lexically_relative(dst).generic_string());
    EXPECT_EQ(files, (std::set<std::string>{"mods", "mods/sub", "mods/sub/a.jar", "config", "config/c.toml",
                                            "resourcepacks", "resourcepacks/r.zip"}));
    EXPECT_EQ(read_file(dst / "mods" / "sub" / "a.jar"), "a");

    auto second = run({call(1, "duplicate_instance", {{"instanceId", "inst-s"}}),
                       call(2, "duplicate_instance", {{"instanceId", copy["id"]}})});
    std::set<std::pair<std::string, std::string>> made;
    for (int id : {1, 2})
        made.emplace(value(second, id)["name"].get<std::string>(), value(second, id)["folderName"].get<std::string>());
    EXPECT_EQ(made, (std::set<std::pair<std::string, std::string>>{{"Survival Copy", "Survival Copy-2"},
                                                                     {"Survival Copy Copy", "Survival Copy Copy"}}));
    EXPECT_EQ(stored_instances().size(), 4u);
}

TEST_F(InstanceCommands, DeletionGuardsTheFoldersOthersStillUse) {
    write_file(home.path() / "elsewhere" / "keep.txt", "kept");
    store_instances(json::array({
        record("inst-gone", "Gone", "Gone"),
        record("inst-shared-1", "One", "Shared."),  // "Shared." and "Shared" map to one folder
        record("inst-shared-2", "Two", "Shared"),
        record("inst-link", "Link", "Link"),
        record("inst-keep", "Keep", "Keep"),
        record("inst-missing", "Missing", "Missing"),
    }));
    for (const char* folder : {"Gone", "Shared", "Keep"}) write_file(instances_dir() / folder / "mods" / "m.jar", "m");
    fs::create_directory_symlink(home.path() / "elsewhere", instances_dir() / "Link");

    auto r = run({
        call(1, "delete_instance", {{"instanceId", "inst-gone"}, {"deleteFiles", true}}),
        call(2, "delete_instance", {{"instanceId", "inst-shared-1"}, {"deleteFiles", true}}),
        call(3, "delete_instance", {{"instanceId", "inst-link"}, {"deleteFiles", true}}),
        call(4, "delete_instance", {{"instanceId", "inst-keep"}, {"deleteFiles", false}}),
        call(5, "delete_instance", {{"instanceId", "inst-missing"}, {"deleteFiles", true}}),
        call(6, "delete_instance", {{"instanceId", "inst-unknown"}, {"deleteFiles", true}}),
    });
    for (int id = 1; id <= 6; ++id) EXPECT_TRUE(value(r, id).is_array()) << id;
    EXPECT_FALSE(fs::exists(instances_dir() / "Gone"));
    EXPECT_TRUE(fs::exists(instances_dir() / "Shared" / "mods" / "m.jar"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(instances_dir() / "Link")));
    EXPECT_EQ(read_file(home.path() / "elsewhere" / "keep.txt"), "kept");
    EXPECT_TRUE(fs::exists(instances_dir() / "Keep" / "mods" / "m.jar"));

    auto stored = stored_instances();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["id"], "inst-shared-2");

    // With the last record gone, its folder goes too.
    auto last = run({call(1, "delete_instance", {{"instanceId", "inst-shared-2"}, {"deleteFiles", true}})});
    EXPECT_EQ(value(last, 1), json::array());
    EXPECT_FALSE(fs::exists(instances_dir() / "Shared"));
}

}  // namespace
}  // namespace vorn
