#pragma once
// Runs build/vorn-harness as a child process: JSON lines in, answer and event lines out.
//
//   auto run = run_harness(VORN_BUILD_DIR "/vorn-harness",
//   {R"({"id":1,"cmd":"get_minecraft_versions","args":{}})"},
//                          home.env() + {{"VORN_VERSION_MANIFEST_URL", fake.url()}});
//   EXPECT_EQ(run.answer(1)["ok"], true);
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/types.h>

namespace vorn::test {

using ChildEnv = std::vector<std::pair<std::string, std::string>>;

// Starts `argv[0]` with the whole environment `env` (this process's PATH is added unless `env` has one);
// `actions` sets up its standard streams. Throws when it cannot start.
pid_t spawn_child(const std::vector<std::string>& argv, const ChildEnv& env, const posix_spawn_file_actions_t& actions);
// Waits for the child to end: its exit code, -1 when a signal ended it.
int wait_child(pid_t pid);

struct HarnessRun {
    int exit_code = -1;
    std::vector<std::string> lines;              // standard output, line by line
    std::vector<nlohmann::ordered_json> parsed;  // the same lines parsed, keys in written order
    std::string errors;                          // standard error

    // The answer line for `id` (a null value when there is none).
    nlohmann::ordered_json answer(int id) const;
    // The raw text of the answer line for `id`.
    std::string answer_text(int id) const;
    // Event lines with this name, in the order written.
    std::vector<nlohmann::ordered_json> events(const std::string& name) const;
};

// `env` is the whole environment of the child (PATH is added unless it has one). Proxies are not inherited.
HarnessRun run_harness(const std::string& harness, const std::vector<std::string>& input,
                       const std::vector<std::pair<std::string, std::string>>& env);

}  // namespace vorn::test
