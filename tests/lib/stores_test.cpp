/*
 * Exercises the JSON stores under the data root. On a first start defaults are written, and later
 * starts keep the stored text unchanged. A damaged, oversized or non-regular file is renamed aside
 * with one warning line. Saves write a temporary file and rename it over the store. Tests either
 * start the whole core through CoreFixture or start_at, or call init_data_dirs and the load and
 * save functions directly on a TempHome. File modes are checked because the root and its stores
 * stay readable by the owner only.
 */
#include "lib/stores.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/unique_fd.h"
#include "support/core_fixture.h"

namespace vorn {
namespace {

using testing::CoreFixture;
using testing::read_file;
using testing::TempHome;
using testing::write_file;

// Sorted so comparisons do not depend on the order the directory lists entries in.
std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps only the permission bits, for example 0700 for a folder only its owner may enter.
unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(Stores, FirstStartWritesTheDefaultInstanceAndServersOnly) {
    CoreFixture fx;
    // No accounts.json or settings.json appears: accounts and settings start from in-memory
    // defaults and are not written on a first start.
    EXPECT_EQ(files_in(fx.root()),
              (std::vector<std::string>{"backups", "game", "instances", "instances.json", "launcher.lock", "runtimes",
                                        "servers.json"}));
    EXPECT_EQ(mode_of(fx.root()), 0700u);
    EXPECT_EQ(mode_of(fx.root() / "instances.json"), 0600u);
    EXPECT_EQ(mode_of(fx.root() / "servers.json"), 0600u);
    EXPECT_EQ(mode_of(fx.root() / "launcher.lock"), 0600u);

    std::string instances = read_file(fx.root() / "instances.json");
    // The first 24 bytes pin the layout: two-space indentation with the default instance first.
    EXPECT_EQ(instances.substr(0, 24), "[\n  {\n    \"id\": \"vorn-de");
    EXPECT_NE(instances.back(), '\n');
    // The creation time comes from the fixture's fixed clock, which makes the stored text
    // predictable.
    EXPECT_NE(instances.find("\"createdAt\": \"2026-03-01T12:00:00+00:00\""), std::string::npos);
    EXPECT_NE(instances.find("\"summary\": \"Fast Fabric 1.21.11 instance with Vorn Visuals ready \xE2\x80\x94 add any"),
              std::string::npos);

    auto servers = read_json_text<std::vector<ServerEntry>>(read_file(fx.root() / "servers.json"));
    ASSERT_TRUE(servers) << servers.error();
    ASSERT_EQ(servers->size(), 3u);
    EXPECT_EQ((*servers)[0].id, "srv-hypixel");
    EXPECT_EQ((*servers)[1].tags, (std::vector<std::string>{"Minigames", "1.21+"}));
    EXPECT_EQ((*servers)[2].id, "srv-hoplite");

    EXPECT_TRUE(fx.state().accounts.lock()->empty());
    EXPECT_EQ(*fx.state().settings.lock(), default_settings());
}

// Starts a full core on the given home with its own fixed clock and default service endpoints, so
// two starts on one home can see different times.
Result<Core> start_at(const TempHome& home, UtcTime now) {
    Platform platform;
    platform.clock = std::make_shared<testing::FixedClock>(now);
    platform.folders = home.folders();
    platform.endpoints = std::make_shared<const ServiceEndpoints>();
    return start_core(std::move(platform));
}

TEST(Stores, ALaterStartKeepsWhatIsStored) {
    TempHome home;
    // The first start runs 24 hours after the epoch; the second uses the real time.
    ASSERT_TRUE(start_at(home, UtcTime{} + std::chrono::hours(24)));
    std::string first = read_file(home.data_root() / "instances.json");
    auto second = start_at(home, std::chrono::system_clock::now());
    ASSERT_TRUE(second);
    // The default instance keeps the creation time of the start that made it.
    EXPECT_EQ(read_file(home.data_root() / "instances.json"), first);
    EXPECT_EQ(second->state->instances.lock()->front().created_at, "1970-01-02T00:00:00+00:00");
}

TEST(Stores, EmptyListsStayEmpty) {
    CoreFixture fx([](const TempHome& h) {
        write_file(h.data_root() / "instances.json", "[]");
        write_file(h.data_root() / "servers.json", " [ ] \n");
        write_file(h.data_root() / "accounts.json", "[]");
    });
    EXPECT_TRUE(fx.state().instances.lock()->empty());
    EXPECT_TRUE(fx.state().servers.lock()->empty());
    EXPECT_TRUE(fx.state().accounts.lock()->empty());
    EXPECT_EQ(read_file(fx.root() / "instances.json"), "[]");      // nothing written at start-up
    // The odd spacing and newline survive, so the file was read but not rewritten.
    EXPECT_EQ(read_file(fx.root() / "servers.json"), " [ ] \n");
}

TEST(Stores, ADamagedStoreIsSetAsideNotDestroyed) {
    struct Case {
        std::string file;
        std::string content;
    };
    // Each case fails a different check: schema, text after the document, byte-order mark, value
    // range, duplicate key, invalid UTF-8, and broken syntax next to a secret value.
    for (const auto& c : std::vector<Case>{
             {"instances.json", "[{\"id\": \"x\"}]"},                 // a required field missing
             {"servers.json", "[] trailing"},                         // text after the document
             {"accounts.json", "\xEF\xBB\xBF[]"},                     // byte-order mark
             {"settings.json", "{\"defaultRamMb\": -1}"},             // out of range
             {"settings.json", "{\"appearance\": \"light\", \"appearance\": \"dark\"}"},  // key twice
             {"accounts.json", "[{\"id\":\"a\",\"username\":\"\xFF\",\"uuid\":\"u\",\"type\":\"offline\"}]"},  // not UTF-8
             {"settings.json", "{\"curseforgeApiKey\": \"secret-api-key\" \"x\"}"},  // broken after a secret
             {"settings.json", "{\"curseforgeApiKey\": secret-api-key}"},
         }) {
        SCOPED_TRACE(c.file + ": " + c.content);
        ::testing::internal::CaptureStderr();
        // Stderr is captured around this start only, so the warning counted below belongs to this
        // one damaged file.
        CoreFixture fx([&](const TempHome& h) { write_file(h.data_root() / c.file, c.content); });
        std::string err = ::testing::internal::GetCapturedStderr();

        // The aside name is the store name, ".corrupt-" and the clock's UTC time in compact form.
        // The fixture's fixed clock makes it exact.
        const std::string aside = c.file + ".corrupt-20260301T120000Z";
        EXPECT_EQ(read_file(fx.root() / aside), c.content);
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_NE(err.find(aside), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // The warning must not echo file contents, so a key in a broken settings file never
        // reaches the log.
        EXPECT_EQ(err.find("secret-api-key"), std::string::npos) << err;
        // The default took its place.
        if (c.file == "instances.json") {
            EXPECT_EQ(fx.state().instances.lock()->front().id, "vorn-default");
        }
        if (c.file == "servers.json") {
            EXPECT_EQ(fx.state().servers.lock()->size(), 3u);
        }
        if (c.file == "settings.json") {
            EXPECT_EQ(*fx.state().settings.lock(), default_settings());
        }
        if (c.file == "accounts.json") {
            EXPECT_TRUE(fx.state().accounts.lock()->empty());
        }
    }
}

TEST(Stores, PipesAndOversizedFilesAreSetAsideWithoutHanging) {
    ::testing::internal::CaptureStderr();
    // Opening a FIFO for reading blocks until a writer appears. A sparse file reports
    // kMaxStoreBytes + 1 bytes without filling the disk. Both must therefore be judged before any
    // read.
    CoreFixture fx([](const TempHome& h) {
        std::filesystem::create_directories(h.data_root());
        ASSERT_EQ(::mkfifo((h.data_root() / "settings.json").c_str(), 0600), 0);
        // Sparse: large on paper, nothing on the disk.
        write_file(h.data_root() / "servers.json", "[]");
        std::filesystem::resize_file(h.data_root() / "servers.json", kMaxStoreBytes + 1);
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(*fx.state().settings.lock(), default_settings());
    EXPECT_EQ(fx.state().servers.lock()->size(), 3u);
    // The pipe itself is renamed aside, not copied, which is why it is still a FIFO.
    EXPECT_TRUE(std::filesystem::is_fifo(fx.root() / "settings.json.corrupt-20260301T120000Z"));
    EXPECT_EQ(std::filesystem::file_size(fx.root() / "servers.json.corrupt-20260301T120000Z"), kMaxStoreBytes + 1);
    // Two bad stores give exactly two warning lines.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST(Stores, TwoDamagedStartsInOneSecondKeepBothCopies) {
    TempHome home;
    auto dirs = init_data_dirs(home.folders());
    ASSERT_TRUE(dirs);
    testing::FixedClock clock;
    for (std::string content : {"first", "second"}) {
        write_file(dirs->root / "servers.json", content);
        ::testing::internal::CaptureStderr();
        // load_store runs without a core, and the default FixedClock gives both loads the same
        // second.
        auto loaded = load_store<std::vector<ServerEntry>>(*dirs, kServersFile, clock);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.state, StoreState::set_aside);
    }
    EXPECT_EQ(read_file(dirs->root / "servers.json.corrupt-19700101T000000Z"), "first");
    // The second rename in the same second gets "-2" appended instead of replacing the first copy.
    EXPECT_EQ(read_file(dirs->root / "servers.json.corrupt-19700101T000000Z-2"), "second");
}

TEST(Stores, SaveReplacesInOneStepAndLeavesNoTemporaryFile) {
    TempHome home;
    auto dirs = init_data_dirs(home.folders());
    ASSERT_TRUE(dirs);
    // An empty list is written as "[]" with no whitespace or newline.
    ASSERT_TRUE(save_servers(*dirs, {}));
    EXPECT_EQ(read_file(dirs->root / "servers.json"), "[]");
    // Whatever lies at the old temporary name (a folder, a link elsewhere) neither blocks the save
    // nor is written through.
    std::filesystem::create_directories(dirs->root / "servers.json.tmp");
    write_file(home.path() / "elsewhere", "untouched");
    // The link points outside the root, so writing through it would change "elsewhere".
    std::filesystem::create_symlink(home.path() / "elsewhere", dirs->root / "servers.json.tmp2");
    ASSERT_TRUE(save_servers(*dirs, default_servers()));
    EXPECT_EQ(read_file(home.path() / "elsewhere"), "untouched");
    // The save used neither planted name and left no temporary file of its own. init_data_dirs
    // made only the four folders.
    EXPECT_EQ(files_in(dirs->root), (std::vector<std::string>{"backups", "game", "instances", "runtimes",
                                                              "servers.json", "servers.json.tmp",
                                                              "servers.json.tmp2"}));
    EXPECT_EQ(mode_of(dirs->root / "servers.json"), 0600u);
    auto back = read_json_text<std::vector<ServerEntry>>(read_file(dirs->root / "servers.json"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, default_servers());
}

// An interrupted save's temporary file goes with the next save of that store; one that a save (of another
// launcher process) still holds, and anything that is not a file of ours, stays.
TEST(Stores, ASaveRemovesWhatAnInterruptedSaveLeft) {
    TempHome home;
    auto dirs = init_data_dirs(home.folders());
    ASSERT_TRUE(dirs);
    const auto root = dirs->root;
    // Each name is a store name, ".tmp-" and a suffix, like a leftover of an interrupted save.
    // Only the servers ones belong to the store being saved.
    write_file(root / "servers.json.tmp-Left01", "[");
    write_file(root / "servers.json.tmp-Held02", "[");
    write_file(root / "settings.json.tmp-Other3", "{");
    std::filesystem::create_directories(root / "servers.json.tmp-Fold04");
    write_file(home.path() / "elsewhere", "untouched");
    std::filesystem::create_symlink(home.path() / "elsewhere", root / "servers.json.tmp-Link05");
    // An exclusive flock marks this file as still in use by a save, so the cleanup must skip it.
    UniqueFd held(::open((root / "servers.json.tmp-Held02").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.fd, LOCK_EX), 0);

    ASSERT_TRUE(save_servers(*dirs, {}));
    // Only the unlocked regular file of this store is gone. The held file, the folder, the link
    // and the other store's leftover stay.
    EXPECT_EQ(files_in(root), (std::vector<std::string>{"backups", "game", "instances", "runtimes", "servers.json",
                                                        "servers.json.tmp-Fold04", "servers.json.tmp-Held02",
                                                        "servers.json.tmp-Link05", "settings.json.tmp-Other3"}));
    EXPECT_EQ(read_file(home.path() / "elsewhere"), "untouched");
    // Once the lock is released, the next save may remove the file.
    held.reset();
    ASSERT_TRUE(save_servers(*dirs, {}));
    EXPECT_FALSE(std::filesystem::exists(root / "servers.json.tmp-Held02"));
}

TEST(Stores, AWriteThatRecreatesTheRootKeepsItPrivate) {
    TempHome home;
    auto dirs = init_data_dirs(home.folders());
    ASSERT_TRUE(dirs);
    // With the whole root deleted, the save must recreate it, and the new root must still get mode
    // 0700.
    std::filesystem::remove_all(dirs->root);
    ASSERT_TRUE(save_settings(*dirs, default_settings()));
    EXPECT_EQ(mode_of(dirs->root), 0700u);
    EXPECT_EQ(mode_of(dirs->root / "settings.json"), 0600u);
}

TEST(Stores, VisualsStateGoesThroughTheSameWriter) {
    TempHome home;
    auto dirs = init_data_dirs(home.folders());
    ASSERT_TRUE(dirs);
    ASSERT_TRUE(save_visuals_state(*dirs, {}));
    // An empty visuals state is still written indented over several lines, unlike an empty list.
    EXPECT_EQ(read_file(dirs->root / "visuals_versions.json"), "{\n  \"mods\": {}\n}");
    LocalVisualsState state;
    state.mods["1.21.11"] = InstalledModRecord{"2.0.1", std::string(64, 'a'), "2026-03-01T12:00:00+00:00"};
    ASSERT_TRUE(save_visuals_state(*dirs, state));
    // The same writer leaves no ".tmp" name behind.
    EXPECT_FALSE(std::filesystem::exists(dirs->root / "visuals_versions.json.tmp"));
    auto back = read_json_text<LocalVisualsState>(read_file(dirs->root / "visuals_versions.json"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, state);
}

TEST(Stores, AFailedWriteIsThePlainErrorAndLeavesNoTemporaryFile) {
    TempHome home;
    auto dirs = init_data_dirs(home.folders());
    ASSERT_TRUE(dirs);
    // The rename cannot happen: the error is the system's text, nothing added, no temporary file left.
    std::filesystem::create_directories(dirs->root / "accounts.json" / "inside");
    auto accounts = save_accounts(*dirs, {});
    ASSERT_FALSE(accounts);
    EXPECT_EQ(accounts.error(), "Is a directory");
    // Only the blocking folder remains beside the data folders, so the temporary file was removed
    // after the failure.
    EXPECT_EQ(files_in(dirs->root),
              (std::vector<std::string>{"accounts.json", "backups", "game", "instances", "runtimes"}));
}

}  // namespace
}  // namespace vorn
