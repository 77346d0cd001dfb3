// The self-replacement for real: a stand-in executable as the new launcher, the harness (run from a
// copy) as the running one.
#include "updater/self_replace.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "net/digest.h"
#include "support/eventually.h"
#include "support/fake_services.h"
#include "support/harness_process.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;
using test::FakeServices;
using testing::read_file;
using testing::eventually;
using testing::write_file;

// A program that notes, beside itself, which version of it ran. The note appears whole (written aside,
// then renamed), so a test that sees it can read it at once.
std::string stand_in(const std::string& version) {
    return "#!/bin/sh\necho " + version + " > \"${0%/*}/.ran\" && mv \"${0%/*}/.ran\" \"${0%/*}/ran\"\n";
}

void install_executable(const fs::path& path, const std::string& text) {
    write_file(path, text);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

TEST(SelfReplacement, TheNewLauncherRunsFromTheOldPath) {
    testing::TempHome home;
    FakeServices feed;
    const fs::path app = home.path() / "app";
    const fs::path launcher = app / "Vorn";
    fs::create_directories(app);
    fs::copy_file(VORN_BUILD_DIR "/vorn-harness", launcher);
    fs::permissions(launcher, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const fs::path tmp = home.path() / "tmp";
    fs::create_directories(tmp);

    const std::string next = stand_in("new");
    feed.on("GET", "/vorn", FakeResponse::bytes(next));
    feed.on("GET", "/updates/manifest.json",
            FakeResponse::json(R"({"launcher":{"version":"1.2.0","url":")" + feed.url("/vorn") +
                               R"(","sha256":")" + digest_hex(DigestKind::Sha256, next) + R"("}})"));
    // A check that would answer long after the exit: the harness must not wait for it.
    feed.on("GET", "/slow", FakeResponse::json("{}").after(std::chrono::seconds(60)));

    auto env = home.env();
    env.emplace_back("VORN_UPDATE_FEED_URL", feed.url());
    env.emplace_back("TMPDIR", tmp.string());
    env.emplace_back("NO_PROXY", "127.0.0.1,localhost,::1");
    auto run = test::run_harness(
        launcher.string(),
        {R"({"id":1,"cmd":"install_updates","args":{}})",
         R"({"id":2,"cmd":"check_updates","args":{"overrideUrl":")" + feed.url("/slow") + "\"}}"},
        env);
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.answer_text(1),
              R"({"id":1,"ok":true,"value":{"updatedMods":[],"syncedInstances":[],)"
              R"("launcherRelaunching":true,"message":"Vorn Launcher update verified — relaunching now!"}})");
    EXPECT_TRUE(run.answer(2).is_null());  // the application ended first

    ASSERT_TRUE(eventually([&] { return fs::exists(app / "ran"); }));
    EXPECT_EQ(read_file(app / "ran"), "new\n");
    EXPECT_EQ(read_file(launcher), next);
    EXPECT_EQ(fs::status(launcher).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);  // the old file's bits
    EXPECT_FALSE(fs::exists(home.data_root() / "update_staging" / "Vorn.new.exe"));
    EXPECT_TRUE(eventually([&] { return fs::is_empty(tmp); }));  // the script and its folder are gone
    EXPECT_EQ(std::distance(fs::directory_iterator(app), fs::directory_iterator()), 2);  // Vorn and ran
}

// Starts the script for real and keeps its path.
class ScriptStarter final : public ProcessStarter {
  public:
    Result<std::unique_ptr<ChildProcess>> start(const SpawnOptions& options) override {
        script = options.argv.at(1);
        return PosixProcessStarter().start(options);
    }
    fs::path script;
};

pid_t ended_process() {
    SpawnOptions options;
    options.argv = {"true"};
    auto child = PosixProcessStarter().start(options).value();
    pid_t pid = child->pid();
    child->wait();
    return pid;
}

TEST(SelfReplacement, AFailedCopyKeepsTheOldLauncherAndStartsIt) {
    testing::TempHome home;
    const fs::path app = home.path() / "app";
    const fs::path launcher = app / "Vorn";
    install_executable(launcher, stand_in("old"));
    const fs::path staged = home.path() / "update_staging" / "Vorn.new.exe";
    fs::create_directories(staged / "in-the-way");  // a directory where the staged file should be

    ScriptStarter starter;
    ASSERT_TRUE(start_self_replace(starter, staged, ended_process(), launcher));
    ASSERT_TRUE(eventually([&] { return fs::exists(app / "ran"); }));
    EXPECT_EQ(read_file(app / "ran"), "old\n");
    EXPECT_EQ(read_file(launcher), stand_in("old"));
    EXPECT_TRUE(fs::is_directory(staged / "in-the-way"));
    EXPECT_TRUE(eventually([&] { return !fs::exists(starter.script.parent_path()); }));
    EXPECT_EQ(std::distance(fs::directory_iterator(app), fs::directory_iterator()),
              2);  // no copy left behind
}

TEST(SelfReplacement, PathsTravelAsArgumentsUnchanged) {
    testing::TempHome home;
    const fs::path app = home.path() / "it's \"odd\" $HOME `x` %PATH%";
    const fs::path launcher = app / "Vorn launcher";
    install_executable(launcher, stand_in("old"));
    const fs::path staged = home.path() / "-staged; rm -rf x";
    install_executable(staged, stand_in("new"));

    ScriptStarter starter;
    ASSERT_TRUE(start_self_replace(starter, staged, ended_process(), launcher));
    ASSERT_TRUE(eventually([&] { return fs::exists(app / "ran"); }));
    EXPECT_EQ(read_file(app / "ran"), "new\n");
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_EQ(self_replace_script().find(app.string()), std::string_view::npos);
}

// Starts the script for real with `first_in_path` leading PATH, and keeps its process for the test.
class WatchedScriptStarter final : public ProcessStarter {
  public:
    explicit WatchedScriptStarter(fs::path first_in_path) : first_in_path_(std::move(first_in_path)) {}
    Result<std::unique_ptr<ChildProcess>> start(const SpawnOptions& options) override {
        script = options.argv.at(1);
        SpawnOptions with_path = options;
        with_path.env.emplace_back("PATH", first_in_path_.string() + ":" + std::getenv("PATH"));
        auto child = PosixProcessStarter().start(with_path);
        if (!child) return child;
        process = std::move(child).value();
        SpawnOptions harmless;
        harmless.argv = {"true"};
        return PosixProcessStarter().start(harmless);
    }
    fs::path script;
    std::unique_ptr<ChildProcess> process;

  private:
    fs::path first_in_path_;
};

// Whether any process still belongs to the session `sid` ("pid (comm) state ppid pgrp session ...").
bool session_has_members(pid_t sid) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string stat = read_file(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long ppid = 0, pgrp = 0, session = 0;
        if (fields >> state >> ppid >> pgrp >> session && session == sid) return true;
    }
    return false;
}

TEST(SelfReplacement, AfterTwoMinutesOfWaitingNothingChanges) {
    testing::TempHome home;
    const fs::path app = home.path() / "app";
    const fs::path launcher = app / "Vorn";
    install_executable(launcher, stand_in("old"));
    const fs::path staged = home.path() / "update_staging" / "Vorn.new.exe";
    install_executable(staged, stand_in("new"));
    // A `sleep` that returns at once and notes its argument, so two minutes of waiting pass in no time.
    const fs::path bin = home.path() / "bin";
    install_executable(bin / "sleep", "#!/bin/sh\necho \"$1\" >> \"${0%/*}/slept\"\n");

    SpawnOptions forever;
    forever.argv = {"sleep", "600"};
    auto running = PosixProcessStarter().start(forever).value();  // the launcher that never exits

    WatchedScriptStarter starter(bin);
    ASSERT_TRUE(start_self_replace(starter, staged, running->pid(), launcher));
    std::optional<ExitStatus> status;
    ASSERT_TRUE(eventually([&] { return (status = starter.process->try_wait()).has_value(); }));
    EXPECT_TRUE(running->try_wait() == std::nullopt);  // it was still running all along
    EXPECT_TRUE(running->kill());

    EXPECT_EQ(status->code, 1);
    std::string slept;
    for (int i = 0; i < 120; ++i) slept += "1\n";
    EXPECT_EQ(read_file(bin / "slept"), slept);  // once a second, two minutes long
    // Whatever the script started would still be in its session or have left its note by now.
    ASSERT_TRUE(eventually([&] { return !session_has_members(starter.process->pid()); }));
    EXPECT_FALSE(fs::exists(app / "ran"));
    EXPECT_EQ(read_file(launcher), stand_in("old"));
    EXPECT_EQ(read_file(staged), stand_in("new"));
    EXPECT_EQ(std::distance(fs::directory_iterator(app), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(starter.script.parent_path()));
}

}  // namespace
}  // namespace vorn
