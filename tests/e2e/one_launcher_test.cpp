// One launcher per data folder, end to end with the real harness: a second start beside a running launcher
// changes nothing and says why; a launcher that was killed never keeps the next start out, even while a
// program it started still runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <map>
#include <string>
#include <tuple>

#include "lib/instance_dirs.h"
#include "support/eventually.h"
#include "support/harness_process.h"
#include "support/live_harness.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;
using testing::read_file;
using testing::write_file;

const std::string kHarness = VORN_BUILD_DIR "/vorn-harness";
const std::string kBootstrap = R"({"id": 1, "cmd": "get_bootstrap"})";

// Every entry below `root` with its kind, mode, size and change times: any write shows.
std::map<std::string, std::tuple<unsigned, off_t, long, long>> state_of(const fs::path& root) {
    std::map<std::string, std::tuple<unsigned, off_t, long, long>> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        entries[fs::relative(it->path(), root)] = {info.st_mode, info.st_size, info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1'000'000'000L,
                                                   info.st_ctim.tv_nsec + info.st_ctim.tv_sec * 1'000'000'000L};
    }
    return entries;
}

TEST(OneLauncherPerDataFolder, ASecondStartBesideARunningOneChangesNothingAndSaysWhy) {
    TempHome home;
    const fs::path root = home.data_root();
    test::LiveHarness first(kHarness, home.env());
    first.send(kBootstrap);
    ASSERT_EQ(first.answer(1)["ok"], true);

    // What a start alone on the folder would tidy away: a store's temporary file, abandoned work and a
    // marked folder no record names.
    write_file(root / "instances.json.tmp-Ab12Cd", "[");
    write_file(root / "instances" / ".import~partial-Ab12Cd" / "a.txt", "a");
    write_file(root / "instances" / "Papa" / kUnrecordedMark, "");
    const auto before = state_of(root);

    auto second = test::run_harness(kHarness, {kBootstrap}, home.env());
    EXPECT_EQ(second.exit_code, 101);
    EXPECT_TRUE(second.lines.empty());
    EXPECT_EQ(second.errors, "Vorn Launcher is already running with this data folder (" + root.string() + ").\n");
    EXPECT_EQ(state_of(root), before);

    first.send(R"({"id": 2, "cmd": "get_bootstrap"})");
    EXPECT_EQ(first.answer(2)["ok"], true);
    EXPECT_EQ(first.finish(), 0);

    // Once the first has ended, the next start is the launcher, and tidies.
    auto third = test::run_harness(kHarness, {kBootstrap}, home.env());
    ASSERT_EQ(third.exit_code, 0) << third.errors;
    EXPECT_EQ(third.answer(1)["ok"], true);
    EXPECT_FALSE(fs::exists(root / "instances.json.tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(root / "instances" / ".import~partial-Ab12Cd"));
    EXPECT_FALSE(fs::exists(root / "instances" / "Papa"));
}

// Where the data folder cannot be locked (here a link stands at the lock file's name, which is never
// followed), the launcher starts as it always could, and says so on standard error.
TEST(OneLauncherPerDataFolder, AFolderThatCannotBeLockedStillStarts) {
    TempHome home;
    write_file(home.path() / "elsewhere", "");
    fs::create_directories(home.data_root());
    fs::create_symlink(home.path() / "elsewhere", home.data_root() / "launcher.lock");
    auto run = test::run_harness(kHarness, {kBootstrap}, home.env());
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.answer(1)["ok"], true);
    EXPECT_NE(run.errors.find("could not lock the data folder"), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::is_symlink(home.data_root() / "launcher.lock"));
}

// The folder opener (a stand-in that stays running) outlives the launcher killed with SIGKILL; the next
// start still takes the data folder, since nothing the launcher started holds it.
TEST(OneLauncherPerDataFolder, AKilledLauncherNeverKeepsTheNextStartOut) {
    TempHome home;
    const fs::path bin = home.path() / "bin";
    const fs::path pid_file = home.path() / "opener.pid";
    write_file(bin / "xdg-open", "#!/bin/sh\necho $$ > '" + pid_file.string() + ".tmp'\nmv '" + pid_file.string() +
                                     ".tmp' '" + pid_file.string() + "'\nexec sleep 300\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    auto env = home.env();
    env.emplace_back("PATH", bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));

    pid_t opener = -1;
    struct EndOpener {
        pid_t& pid;
        ~EndOpener() {
            if (pid > 0) ::kill(pid, SIGKILL);
        }
    } end_opener{opener};

    test::LiveHarness first(kHarness, env);
    first.send(R"({"id": 1, "cmd": "open_instance_folder", "args": {"instanceId": "vorn-default"}})");
    ASSERT_EQ(first.answer(1)["ok"], true);
    ASSERT_TRUE(testing::eventually([&] { return fs::exists(pid_file); }));
    opener = std::stoi(read_file(pid_file));
    first.kill();
    ASSERT_EQ(::kill(opener, 0), 0) << "the opener should still run";

    auto second = test::run_harness(kHarness, {kBootstrap}, env);
    ASSERT_EQ(second.exit_code, 0) << second.errors;
    EXPECT_EQ(second.answer(1)["ok"], true);
}

}  // namespace
}  // namespace vorn
