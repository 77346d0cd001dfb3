// The command harness end to end: the real binary, its own HOME, JSON lines in and out.
#include <gtest/gtest.h>

#include "support/harness_process.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

using testing::TempHome;
using testing::write_file;

// Runs the built harness executable against a private HOME and checks the JSON lines it writes
// back. The tests cover the first start-up defaults, how exactly command names and arguments are
// taken, the stores surviving into a second start, and start-up failures that end with exit code
// 101. run_harness builds the child's environment from the TempHome and adds any extra variables,
// then hands the input lines to test::run_harness. Each test then reads the result's exit code,
// its error text and the parsed answer lines.
test::HarnessRun run_harness(const TempHome& home, const std::vector<std::string>& input,
                             std::vector<std::pair<std::string, std::string>> extra_env = {}) {
    auto env = home.env();
    // The extra variables are appended after the home's own, so a test's additions come last in
    // the list the child receives.
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    return test::run_harness(VORN_BUILD_DIR "/vorn-harness", input, env);
}

TEST(Harness, FirstStartSnapshotSettingsAndErrors) {
    TempHome home;
    // The fifth line is not JSON, yet five parsed lines are expected below, so even an unreadable
    // line gets an answer of its own.
    auto run = run_harness(home, {
                                     R"({"id": 1, "cmd": "get_bootstrap"})",
                                     R"({"id": 2, "cmd": "get_bootstrap ", "args": {}})",
                                     R"({"id": 3, "cmd": "save_launcher_settings", "args": {"newSettings": {"appearance": "light"}}})",
                                     R"({"id": 4, "cmd": "save_launcher_settings", "args": {"newSettings": null}})",
                                     R"(not json)",
                                 });
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(run.parsed.size(), 5u);

    auto snapshot = run.answer(1);
    ASSERT_EQ(snapshot["ok"], true) << snapshot;
    EXPECT_EQ(snapshot["value"]["accounts"].size(), 1u);
    EXPECT_EQ(snapshot["value"]["accounts"][0]["username"], "Player");
    // dataDir must equal the root TempHome computes, which shows the harness took its data
    // location from the supplied environment.
    EXPECT_EQ(snapshot["value"]["dataDir"], home.data_root().string());
    EXPECT_EQ(snapshot["value"]["appVersion"], "1.1.0");
    EXPECT_EQ(snapshot["value"]["instances"][0]["id"], "vorn-default");

    EXPECT_EQ(run.answer(2)["ok"], false);
    // Command names are matched exactly: the trailing space is kept and echoed, which leaves two
    // spaces before "not found".
    EXPECT_EQ(run.answer(2)["error"], "command get_bootstrap  not found");

    EXPECT_EQ(run.answer(3)["ok"], true);
    EXPECT_EQ(run.answer(3)["value"]["appearance"], "light");
    // The answer holds all 14 settings keys, not only the one sent, so save_launcher_settings
    // returns the merged settings.
    EXPECT_EQ(run.answer(3)["value"].size(), 14u);

    EXPECT_EQ(run.answer(4)["ok"], false);
    // rfind(prefix, 0) == 0 is a starts-with check, so only the error's prefix is pinned and the
    // decoder's detail after the colon may vary.
    EXPECT_EQ(run.answer(4)["error"].get<std::string>().rfind("invalid args `newSettings` for command `save_launcher_settings`: ", 0), 0u);

    // After this one run, all four stores exist in what was an empty data root.
    for (const char* file : {"accounts.json", "settings.json", "instances.json", "servers.json"}) {
        EXPECT_TRUE(std::filesystem::exists(home.data_root() / file)) << file;
    }
}

TEST(Harness, ArgumentsReachTheDispatcherAsSent) {
    TempHome home;
    // The nesting is 100000 brackets deep, and the run must still exit with 0 and answer with an
    // invalid-args error.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    auto run = run_harness(home, {
        R"({"id": 1, "cmd": "set_active_account", "args": {"accountId": "a", "accountId": "b"}})",
        R"({"id": 2, "cmd": "set_active_account", "args": {"accountId": )" + deep + "}}",
        R"({"id": 3, "cmd": "get_bootstrap", "cmd": "get_bootstrap"})",
        R"({"id": {"nested": [1, 2.50, "x"]}, "cmd": "get_bootstrap ", "args": {"k": [true, null, {"a": -1}]}})",
    });
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(run.parsed.size(), 4u);
    // A duplicate inside args is reported by the argument decoder and names the command, while a
    // duplicate in the envelope itself (id 3) carries the "harness:" prefix.
    EXPECT_EQ(run.answer(1)["error"], "invalid args for command `set_active_account`: duplicate key `accountId`");
    const std::string too_deep = run.answer(2)["error"];
    EXPECT_EQ(too_deep.rfind("invalid args", 0), 0u) << too_deep;
    EXPECT_EQ(run.answer(3)["error"].get<std::string>().rfind("harness: duplicate key `cmd`", 0), 0u);
    // Any JSON id comes back as it was sent.
    const auto object_id = nlohmann::ordered_json::parse(R"({"nested": [1, 2.50, "x"]})");
    // This answer is found by its id and not by its position, and the id must compare equal to the
    // object sent, 2.50 included.
    auto echoed = std::find_if(run.parsed.begin(), run.parsed.end(), [&](const auto& line) { return line["id"] == object_id; });
    ASSERT_NE(echoed, run.parsed.end());
    EXPECT_EQ((*echoed)["error"], "command get_bootstrap  not found");
}

TEST(Harness, StateCarriesOverToTheNextStart) {
    TempHome home;
    auto first = run_harness(home, {R"({"id": 1, "cmd": "get_bootstrap"})"});
    ASSERT_EQ(first.exit_code, 0) << first.errors;
    // The second start uses the same TempHome, so it reads the stores the first start wrote, and
    // its accounts and instances must match what the first start reported.
    auto second = run_harness(home, {R"({"id": 2, "cmd": "get_bootstrap"})"});
    ASSERT_EQ(second.exit_code, 0) << second.errors;
    ASSERT_EQ(second.parsed.size(), 1u);
    EXPECT_EQ(second.parsed[0]["id"], 2);
    EXPECT_EQ(second.parsed[0]["value"]["accounts"], first.parsed[0]["value"]["accounts"]);
    EXPECT_EQ(second.parsed[0]["value"]["instances"], first.parsed[0]["value"]["instances"]);
}

TEST(Harness, StartUpFailureExitsWith101) {
    TempHome home;
    // A plain file named game sits where start-up wants a directory, so initialization fails
    // before any input line is read, and no answer is written.
    write_file(home.data_root() / "game", "a file where a folder belongs");
    auto run = run_harness(home, {R"({"id": 1, "cmd": "get_bootstrap"})"});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(run.parsed.empty());
    // The reason at the end is the system's text for EEXIST, followed by a newline.
    EXPECT_EQ(run.errors, "Failed initializing Vorn data directories: Failed creating " +
                           (home.data_root() / "game").string() + ": File exists\n");

    TempHome other;
    // The input is empty, so only start-up is tested, and the fresh home leaves the endpoint
    // variable as the only cause of the failure.
    auto bad_endpoint = run_harness(other, {}, {{"VORN_MODRINTH_URL", "http://example.com"}});
    EXPECT_EQ(bad_endpoint.exit_code, 101);
    EXPECT_EQ(bad_endpoint.errors.rfind("Failed building HTTP client: ", 0), 0u) << bad_endpoint.errors;
}

}  // namespace
}  // namespace vorn
