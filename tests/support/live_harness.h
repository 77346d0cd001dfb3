#pragma once
// build/vorn-harness kept running while a test talks to it: send command lines, wait for answers and
// events as they come (a launched game reports long after its command answered), then close its input.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/types.h>

namespace vorn::test {

class LiveHarness {
public:
    // `env` is the whole environment of the child (PATH is added unless it has one); it runs in `working_dir` when given.
    LiveHarness(const std::string& harness, const std::vector<std::pair<std::string, std::string>>& env,
                const std::filesystem::path& working_dir = {});
    ~LiveHarness();  // closes the input and waits for the harness to end
    LiveHarness(const LiveHarness&) = delete;
    LiveHarness& operator=(const LiveHarness&) = delete;

    void send(const std::string& line);
    // Waits until a line satisfies `match` (true) or `limit` passes (false).
    bool wait_for(const std::function<bool(const nlohmann::json&)>& match,
                  std::chrono::seconds limit = std::chrono::seconds(120));
    // Waits for the answer to `id` and gives it (null after `limit`).
    nlohmann::json answer(int id, std::chrono::seconds limit = std::chrono::seconds(120));
    // Every line so far, parsed.
    std::vector<nlohmann::json> lines();
    // Payloads of the events with this name so far.
    std::vector<nlohmann::json> events(const std::string& name);
    // Closes the input and waits; the harness's exit code.
    int finish();
    // Ends the harness at once with SIGKILL, as a crash or a killed launcher would end, and reaps it.
    void kill();

private:
    void read_output();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int exit_code_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<nlohmann::json> lines_;
};

}  // namespace vorn::test
