// A deletion holds few descriptors and no lock while its files go; a launcher stopped at any moment of
// creating, duplicating, importing or deleting an instance leaves, after its next start, the instances
// folder as the store says: each record with its whole folder, nothing of ours that no record names, and
// the player's own folders untouched.
#include <gmock/gmock.h>

#include <csignal>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "minecraft/instance_commands.h"
#include "minecraft/instance_creation.h"
#include "modpacks/folder_import.h"
#include "support/core_fixture.h"
#include "support/eventually.h"
#include "support/harness_process.h"
#include "support/live_harness.h"
#include "support/file_size_limit.h"
#include "support/outside_file_fixtures.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_file;
using testing::write_file;

struct Launcher {
    // Called as a deletion enters each folder it removes.
    std::function<void(const fs::path&)> on_removing;
    testing::CoreFixture f{{}, [this](Platform& platform) {
                               platform.removing_folder = [this](const fs::path& folder) {
                                   if (on_removing) on_removing(folder);
                               };
                           }};

    // The default instance's folder, as its first launch makes it.
    Launcher() { fs::create_directories(instances() / "Vorn" / "mods"); }

    fs::path instances() { return f.root() / "instances"; }
    AppState& state() { return f.state(); }
    std::set<std::string> folders() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(instances())) names.insert(entry.path().filename());
        return names;
    }
    std::set<std::string> stored_folder_names() {
        std::set<std::string> names;
        for (const auto& record : json::parse(read_file(f.root() / "instances.json")))
            names.insert(record["folderName"].get<std::string>());
        return names;
    }
    std::uintmax_t store_size() { return fs::file_size(f.root() / "instances.json"); }
    Instance create(const std::string& name) {
        auto made = create_instance(state(), CreateInstanceInput{name, "1.21.11", "fabric", "", {}, {}, {}, {}});
        EXPECT_TRUE(made) << made.error();
        return made ? *made : Instance{};
    }
    // The next start of the launcher on the same data folder, once the process that ran `f` has ended and
    // its hold on the data folder with it.
    void start_again() {
        f.core.data_folder_lock.reset();
        Platform platform;
        platform.clock = f.clock;
        platform.uuids = f.uuids;
        platform.folders = f.home.folders();
        platform.opener = f.opener;
        platform.events = f.events;
        platform.endpoints = std::make_shared<const ServiceEndpoints>();
        platform.java_places = JavaSearchPlaces{};
        auto started = start_core(std::move(platform));
        ASSERT_TRUE(started) << started.error();
    }
};

// A config folder 255 deep, which duplication and export handle, is deleted whole under a limit of open
// files far below its depth.
TEST(InstanceDeletion, ADeepInstanceGoesWholeUnderFewDescriptors) {
    Launcher x;
    write_file(testing::make_deep_folder(x.instances() / "Vorn" / "config", 255) / "deep.txt", "d");
    Result<std::vector<Instance>> answer = error("not run");
    {
        testing::FewFreeDescriptors few(16);
        answer = delete_instance(x.state(), "vorn-default", true);
    }
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(answer->empty());
    EXPECT_TRUE(x.folders().empty());
}

// While a deletion removes files, the list, the settings and other instances answer: the record is gone
// from the list and the name is free at once; the files go after.
TEST(InstanceDeletion, OtherCommandsAnswerWhileTheFilesGo) {
    Launcher x;
    const Instance papa = x.create("Papa");
    for (int i = 0; i < 20; ++i) write_file(x.instances() / "Papa" / "mods" / ("m" + std::to_string(i) + ".jar"), "m");
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    x.on_removing = [&, first = true](const fs::path&) mutable {
        if (!std::exchange(first, false)) return;
        entered.set_value();
        released.wait();
    };
    Result<std::vector<Instance>> deleted = error("not run");
    std::thread deletion([&] { deleted = delete_instance(x.state(), papa.id, true); });
    entered.get_future().wait();

    CommandReply bootstrap, settings, again;
    const bool answered = testing::answers_within(
        [&] {
            bootstrap = x.f.call("get_bootstrap");
            settings = x.f.call("save_launcher_settings", R"({"newSettings":{"theme":"dusk"}})");
            again = x.f.call("create_instance",
                             R"({"input":{"name":"Papa","mcVersion":"1.21.11","loader":"fabric","loaderVersion":""}})");
        },
        {}, std::chrono::seconds(60));
    release.set_value();
    deletion.join();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(bootstrap.ok) << bootstrap.body;
    std::set<std::string> listed;
    const json answer = json::parse(bootstrap.body);
    for (const auto& record : answer["instances"]) listed.insert(record["name"].get<std::string>());
    EXPECT_EQ(listed, std::set<std::string>{"Vorn"});
    EXPECT_TRUE(settings.ok) << settings.body;
    ASSERT_TRUE(again.ok) << again.body;
    EXPECT_EQ(json::parse(again.body)["folderName"], "Papa");

    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(x.folders(), (std::set<std::string>{"Papa", "Vorn"}));
    EXPECT_TRUE(fs::is_directory(x.instances() / "Papa" / "mods"));
    EXPECT_TRUE(testing::regular_files_below(x.instances() / "Papa").empty());
}

// Files that cannot all be removed: the record is gone from memory and store, the answer names the
// folder where they are left, and the next start removes them.
TEST(InstanceDeletion, FilesThatCannotBeRemovedAreNamedAndGoAtTheNextStart) {
    Launcher x;
    write_file(x.instances() / "Vorn" / "mods" / "a.jar", "a");
    write_file(x.instances() / "Vorn" / "saves" / "World" / "level.dat", "w");
    std::optional<testing::FewFreeDescriptors> none_free;
    x.on_removing = [&](const fs::path& folder) {
        if (folder.filename() == "saves" || folder.filename() == "mods") none_free.emplace(0);
    };
    auto answer = delete_instance(x.state(), "vorn-default", true);
    none_free.reset();
    ASSERT_FALSE(answer);
    EXPECT_THAT(answer.error(),
                ::testing::MatchesRegex("Vorn was removed from the list, but its folder " + x.instances().string() +
                                        "/\\.remove~partial-[0-9a-f]{6} could not be fully deleted: "
                                        "Too many open files"));
    EXPECT_TRUE(x.f.state().instances.lock()->empty());
    EXPECT_TRUE(x.stored_folder_names().empty());
    ASSERT_EQ(x.folders().size(), 1u);

    x.start_again();
    EXPECT_TRUE(x.folders().empty());
}

// --- a launcher stopped in the middle: the job runs in a child process that the kernel ends ---

// Stopped while it saves the new record (the file size limit ends it in the store's write), after the
// new folder is in place.
int stopped_at_the_save(Launcher& x, const std::function<void()>& job) {
    return testing::run_with_file_size_limit(x.store_size() + 16, job);
}

TEST(InstanceInterruption, NewFoldersWhoseRecordWasNeverSavedGoAtTheNextStart) {
    struct Case {
        std::string job;
        std::string placed;  // the folder the job had put in place
    };
    const Case cases[] = {{"create", "Papa"}, {"duplicate", "Vorn Copy"}, {"import", "Imported"}};
    for (const auto& c : cases) {
        Launcher x;
        write_file(x.instances() / "Vorn" / "mods" / "a.jar", "a");
        write_file(x.f.home.path() / "Imported" / "mods" / "b.jar", "b");
        // Every version named, so the import asks no service.
        write_file(x.f.home.path() / "Imported" / "profile.json",
                   R"({"loader":"fabric","loader_version":"0.16.0","game_version":"1.21.11"})");
        write_file(x.instances() / "Players" / "notes.txt", "the player's");  // never touched
        const int signal = stopped_at_the_save(x, [&] {
            if (c.job == "create") (void)create_instance(x.state(), CreateInstanceInput{"Papa", "1.21.11", "fabric", "", {}, {}, {}, {}});
            if (c.job == "duplicate") (void)duplicate_instance(x.state(), "vorn-default");
            if (c.job == "import") (void)import_instance_folder(x.state(), (x.f.home.path() / "Imported").string());
        });
        ASSERT_EQ(signal, SIGXFSZ) << c.job;
        EXPECT_TRUE(fs::exists(x.instances() / c.placed / kUnrecordedMark)) << c.job;

        x.start_again();
        EXPECT_EQ(x.folders(), (std::set<std::string>{"Players", "Vorn"})) << c.job;
        EXPECT_EQ(x.stored_folder_names(), std::set<std::string>{"Vorn"}) << c.job;
        EXPECT_EQ(read_file(x.instances() / "Vorn" / "mods" / "a.jar"), "a") << c.job;
        EXPECT_EQ(read_file(x.instances() / "Players" / "notes.txt"), "the player's") << c.job;
        // The name is free for the next one.
        EXPECT_EQ(x.create(c.placed).folder_name, c.placed) << c.job;
    }
}

// Stopped while it saves the record away, the instance stays whole; stopped while its files go, what is
// left goes at the next start, and the name is free again.
TEST(InstanceInterruption, AnInterruptedDeletionLeavesTheRecordWholeOrNothing) {
    {
        Launcher x;
        x.create("Papa");
        write_file(x.instances() / "Papa" / "mods" / "a.jar", "a");
        const std::string id = x.f.state().instances.lock()->back().id;
        ASSERT_EQ(testing::run_with_file_size_limit(16, [&] { (void)delete_instance(x.state(), id, true); }), SIGXFSZ);
        x.start_again();
        EXPECT_EQ(x.stored_folder_names(), (std::set<std::string>{"Papa", "Vorn"}));
        EXPECT_EQ(x.folders(), (std::set<std::string>{"Papa", "Vorn"}));
        EXPECT_EQ(testing::regular_files_below(x.instances() / "Papa"), std::set<std::string>{"mods/a.jar"});
    }
    {
        Launcher x;
        x.create("Papa");
        for (const char* sub : {"mods", "config", "saves/World"}) write_file(x.instances() / "Papa" / sub / "f", "f");
        const std::string id = x.f.state().instances.lock()->back().id;
        int entered = 0;
        x.on_removing = [&](const fs::path&) {
            if (++entered == 3) std::raise(SIGKILL);
        };
        ASSERT_EQ(testing::run_with_file_size_limit(RLIM_INFINITY, [&] { (void)delete_instance(x.state(), id, true); }),
                  SIGKILL);
        EXPECT_EQ(x.stored_folder_names(), std::set<std::string>{"Vorn"});
        x.start_again();
        EXPECT_EQ(x.folders(), std::set<std::string>{"Vorn"});
        EXPECT_EQ(x.create("Papa").folder_name, "Papa");
    }
}

// A recorded folder that still carries its mark (a stop between saving the record and dropping the mark)
// outlives a store that became unreadable: the start that cannot read the store whole removes nothing and
// drops the mark, so the start after it, which reads the default store, has nothing to remove either.
TEST(InstanceInterruption, AStoreThatCannotBeReadCostsNoFolder) {
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> damages = {
        {"not JSON", [](const fs::path& store) { write_file(store, "{nope"); }},
        {"cut in half", [](const fs::path& store) { write_file(store, read_file(store).substr(0, fs::file_size(store) / 2)); }},
        {"missing", [](const fs::path& store) { fs::remove(store); }},
        {"a folder in its place", [](const fs::path& store) { fs::remove(store), fs::create_directory(store); }},
        {"wrong types", [](const fs::path& store) { write_file(store, R"([{"id": 5, "name": ["Papa"]}])"); }},
        {"mode 000", [](const fs::path& store) { fs::permissions(store, fs::perms::none); }},
    };
    for (const auto& [damage, apply] : damages) {
        SCOPED_TRACE(damage);
        Launcher x;
        x.create("Papa");
        write_file(x.instances() / "Papa" / "mods" / "a.jar", "a");
        write_file(x.instances() / "Papa" / kUnrecordedMark, "");
        apply(x.f.root() / "instances.json");
        for (int start = 1; start <= 2; ++start) {
            x.start_again();
            EXPECT_EQ(testing::regular_files_below(x.instances() / "Papa"), std::set<std::string>{"mods/a.jar"}) << start;
        }
    }
}

// The launcher killed (SIGKILL) the moment a duplicate's folder appears, and again the moment a deletion has
// moved a large folder aside: whatever the moment, the next start leaves exactly the folders the store names.
TEST(InstanceInterruption, AKilledLauncherLeavesTheInstancesFolderAsTheStoreSays) {
    testing::TempHome home;
    const fs::path instances = home.data_root() / "instances";
    auto call = [](int id, const std::string& cmd, const json& args) {
        return json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump();
    };
    auto started = test::run_harness(VORN_BUILD_DIR "/vorn-harness", {call(1, "get_bootstrap", json::object())},
                                     home.env());
    ASSERT_EQ(started.exit_code, 0) << started.errors;
    for (int i = 0; i < 3000; ++i) write_file(instances / "Vorn" / "mods" / ("m" + std::to_string(i) + ".jar"), "m");
    write_file(instances / "Players" / "notes.txt", "the player's");
    auto agrees_with_store = [&] {
        auto next = test::run_harness(VORN_BUILD_DIR "/vorn-harness", {call(1, "get_bootstrap", json::object())},
                                      home.env());
        ASSERT_EQ(next.exit_code, 0) << next.errors;
        std::set<std::string> expected{"Players"};
        for (const auto& record : json::parse(read_file(home.data_root() / "instances.json")))
            expected.insert(record["folderName"].get<std::string>());
        std::set<std::string> present;
        for (const auto& entry : fs::directory_iterator(instances)) present.insert(entry.path().filename());
        EXPECT_EQ(present, expected);
        EXPECT_EQ(read_file(instances / "Players" / "notes.txt"), "the player's");
    };

    {
        test::LiveHarness harness(VORN_BUILD_DIR "/vorn-harness", home.env());
        harness.send(call(1, "duplicate_instance", {{"instanceId", "vorn-default"}}));
        ASSERT_TRUE(testing::eventually([&] { return fs::exists(instances / "Vorn Copy"); }));
        harness.kill();
    }
    agrees_with_store();

    {
        test::LiveHarness harness(VORN_BUILD_DIR "/vorn-harness", home.env());
        harness.send(call(1, "delete_instance", {{"instanceId", "vorn-default"}, {"deleteFiles", true}}));
        ASSERT_TRUE(testing::eventually([&] { return !fs::exists(instances / "Vorn"); }));
        harness.kill();
    }
    agrees_with_store();
    EXPECT_FALSE(fs::exists(instances / "Vorn"));
}

}  // namespace
}  // namespace vorn
