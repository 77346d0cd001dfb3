#pragma once
// Drives the instance commands end to end: the harness on a private HOME, one JSON line per call.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/harness_process.h"
#include "support/temp_home.h"

namespace vorn::testing {

class InstanceHarness : public ::testing::Test {
protected:
    // One call line: {"id": id, "cmd": cmd, "args": args}.
    static std::string call(int id, const std::string& cmd, const nlohmann::json& args) {
        return nlohmann::json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump();
    }

    // The calls of one run are answered concurrently; put calls that depend on each other in
    // separate runs.
    test::HarnessRun run(const std::vector<std::string>& lines,
                         std::vector<std::pair<std::string, std::string>> extra_env = {}) {
        auto env = home.env();
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        auto result = test::run_harness(VORN_BUILD_DIR "/vorn-harness", lines, env);
        EXPECT_EQ(result.exit_code, 0) << result.errors;
        return result;
    }

    // The value of a successful answer (a failed one fails the test).
    static nlohmann::json value(const test::HarnessRun& run, int id) {
        auto answer = run.answer(id);
        EXPECT_EQ(answer["ok"], true) << answer.dump();
        return nlohmann::json::parse(answer["value"].dump());
    }
    static std::string error_of(const test::HarnessRun& run, int id) {
        auto answer = run.answer(id);
        EXPECT_EQ(answer["ok"], false) << answer.dump();
        return answer["error"].is_string() ? answer["error"].get<std::string>() : "";
    }

    // Creates an instance in its own run and answers its record.
    nlohmann::json create(const std::string& name, const std::string& mc_version = "1.21.11",
                          const std::string& loader = "fabric") {
        auto r = run({call(1, "create_instance",
                           {{"input", {{"name", name}, {"mcVersion", mc_version}, {"loader", loader}, {"loaderVersion", ""}}}})});
        return value(r, 1);
    }

    // A stored record with the required fields and the given extras.
    static nlohmann::json record(const std::string& id, const std::string& name, const std::string& folder,
                                 nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json r = {{"id", id},           {"name", name},     {"folderName", folder},
                            {"mcVersion", "1.21.11"}, {"loader", "fabric"}, {"loaderVersion", "0.20.1"}};
        r.update(extra);
        return r;
    }
    // Puts these records in place of the instance list before the next run.
    void store_instances(const nlohmann::json& records) {
        write_file(home.data_root() / "instances.json", records.dump(2));
    }

    nlohmann::json stored_instances() const {
        return nlohmann::json::parse(read_file(home.data_root() / "instances.json"));
    }
    std::filesystem::path instances_dir() const { return home.data_root() / "instances"; }

    TempHome home;
};

}  // namespace vorn::testing
