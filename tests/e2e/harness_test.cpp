// The command harness end to end: the real binary, its own HOME, JSON lines in and out.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/temp_home.h"

namespace vorn {
namespace {

using testing::read_file;
using testing::TempHome;
using testing::write_file;

struct HarnessRun {
    int exit_code = -1;
    std::vector<nlohmann::json> lines;
    std::string err;

    // The answer to request `id`.
    nlohmann::json answer(int id) const {
        for (const auto& line : lines) {
            if (line.contains("id") && line["id"] == id) return line;
        }
        return nullptr;
    }
};

HarnessRun run_harness(const TempHome& home, const std::vector<std::string>& input,
                       std::vector<std::pair<std::string, std::string>> extra_env = {}) {
    write_file(home.path() / "in.jsonl", [&] {
        std::string text;
        for (const auto& line : input) text += line + "\n";
        return text;
    }());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (home.path() / "in.jsonl").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (home.path() / "out.jsonl").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (home.path() / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0) continue;
        env_text.push_back(entry);
    }
    for (const auto& [key, value] : home.env()) env_text.push_back(key + "=" + value);
    for (const auto& [key, value] : extra_env) env_text.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string program = VORN_BUILD_DIR "/vorn-harness";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    HarnessRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) return run;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream out(read_file(home.path() / "out.jsonl"));
    for (std::string line; std::getline(out, line);) run.lines.push_back(nlohmann::json::parse(line));
    run.err = read_file(home.path() / "err.txt");
    return run;
}

TEST(Harness, FirstStartSnapshotSettingsAndErrors) {
    TempHome home;
    auto run = run_harness(home, {
                                     R"({"id": 1, "cmd": "get_bootstrap"})",
                                     R"({"id": 2, "cmd": "get_bootstrap ", "args": {}})",
                                     R"({"id": 3, "cmd": "save_launcher_settings", "args": {"newSettings": {"appearance": "light"}}})",
                                     R"({"id": 4, "cmd": "save_launcher_settings", "args": {"newSettings": null}})",
                                     R"(not json)",
                                 });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 5u);

    auto snapshot = run.answer(1);
    ASSERT_EQ(snapshot["ok"], true) << snapshot;
    EXPECT_EQ(snapshot["value"]["accounts"].size(), 1u);
    EXPECT_EQ(snapshot["value"]["accounts"][0]["username"], "Player");
    EXPECT_EQ(snapshot["value"]["dataDir"], home.data_root().string());
    EXPECT_EQ(snapshot["value"]["appVersion"], "1.1.0");
    EXPECT_EQ(snapshot["value"]["instances"][0]["id"], "vorn-default");

    EXPECT_EQ(run.answer(2)["ok"], false);
    EXPECT_EQ(run.answer(2)["error"], "command get_bootstrap  not found");

    EXPECT_EQ(run.answer(3)["ok"], true);
    EXPECT_EQ(run.answer(3)["value"]["appearance"], "light");
    EXPECT_EQ(run.answer(3)["value"].size(), 14u);

    EXPECT_EQ(run.answer(4)["ok"], false);
    EXPECT_EQ(run.answer(4)["error"].get<std::string>().rfind("invalid args `newSettings` for command `save_launcher_settings`: ", 0), 0u);

    for (const char* file : {"accounts.json", "settings.json", "instances.json", "servers.json"}) {
        EXPECT_TRUE(std::filesystem::exists(home.data_root() / file)) << file;
    }
}

TEST(Harness, StateCarriesOverToTheNextStart) {
    TempHome home;
    auto first = run_harness(home, {R"({"id": "a", "cmd": "get_bootstrap"})"});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    auto second = run_harness(home, {R"({"id": "b", "cmd": "get_bootstrap"})"});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    ASSERT_EQ(second.lines.size(), 1u);
    EXPECT_EQ(second.lines[0]["id"], "b");
    EXPECT_EQ(second.lines[0]["value"]["accounts"], first.lines[0]["value"]["accounts"]);
    EXPECT_EQ(second.lines[0]["value"]["instances"], first.lines[0]["value"]["instances"]);
}

TEST(Harness, StartUpFailureExitsWith101) {
    TempHome home;
    write_file(home.data_root() / "game", "a file where a folder belongs");
    auto run = run_harness(home, {R"({"id": 1, "cmd": "get_bootstrap"})"});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(run.err, "Failed initializing Vorn data directories: Failed creating " +
                           (home.data_root() / "game").string() + ": File exists\n");

    TempHome other;
    auto bad_endpoint = run_harness(other, {}, {{"VORN_MODRINTH_URL", "http://example.com"}});
    EXPECT_EQ(bad_endpoint.exit_code, 101);
    EXPECT_EQ(bad_endpoint.err.rfind("Failed building HTTP client: ", 0), 0u) << bad_endpoint.err;
}

}  // namespace
}  // namespace vorn
