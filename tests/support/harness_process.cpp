/*
 * Starts child processes with a chosen environment and waits for them, and runs the harness once
 * from start to end. The input lines go into a temporary file that becomes its standard input, and
 * its output and error go to files beside it. Once it has exited, the output is split into lines,
 * and each line is kept both raw and parsed. `HarnessRun`'s lookups scan the parsed lines for an
 * "id" or "event" key.
 */
#include "support/harness_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorn::test {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace

pid_t spawn_child(const std::vector<std::string>& argv, const ChildEnv& env, const posix_spawn_file_actions_t& actions) {
    std::vector<std::string> entries;
    // A PATH given in `env` wins. Otherwise this process's PATH is passed on, or "/usr/bin:/bin"
    // when it has none.
    const bool own_path = std::any_of(env.begin(), env.end(), [](const auto& entry) { return entry.first == "PATH"; });
    const char* path = std::getenv("PATH");
    if (!own_path) entries.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers point into `entries` and `args`, so those vectors must outlive the spawn.
    // `argv` is copied because it is const and `char*` is needed.
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    pid_t pid = -1;
    // `posix_spawn` takes `args[0]` as a path, with no PATH search, and reports failure through
    // its return value.
    if (posix_spawn(&pid, args.at(0).c_str(), &actions, nullptr, argp.data(), envp.data()) != 0) {
        throw std::runtime_error("cannot start " + args.at(0));
    }
    return pid;
}

int wait_child(pid_t pid) {
    int status = 0;
    // Retrying on EINTR keeps a signal to this process from losing the child's status.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::ordered_json HarnessRun::answer(int id) const {
    for (const auto& line : parsed) {
        // The first matching line wins. Lines that failed to parse are discarded values, not
        // objects, so they are skipped.
        if (line.is_object() && line.contains("id") && line["id"] == id) return line;
    }
    return nullptr;
}

std::string HarnessRun::answer_text(int id) const {
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        // Index `i` matches in `lines` and `parsed` because `run_harness` pushes to both together.
        // This gives the answer's exact text, key order and spacing included.
        if (parsed[i].is_object() && parsed[i].contains("id") && parsed[i]["id"] == id) return lines[i];
    }
    return {};
}

std::vector<nlohmann::ordered_json> HarnessRun::events(const std::string& name) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& line : parsed) {
        if (line.is_object() && line.contains("event") && line["event"] == name) out.push_back(line);
    }
    return out;
}

HarnessRun run_harness(const std::string& harness, const std::vector<std::string>& input,
                       const std::vector<std::pair<std::string, std::string>>& env) {
    // `mkdtemp` writes the unique name over the "XXXXXX" in place, so the pattern must be a
    // writable array.
    char dir_pattern[] = "/tmp/vorn-harness-run-XXXXXX";
    if (mkdtemp(dir_pattern) == nullptr) throw std::runtime_error("harness: no temporary folder");
    std::string dir = dir_pattern;
    std::string in_path = dir + "/in", out_path = dir + "/out", err_path = dir + "/err";
    {
        std::ofstream in(in_path, std::ios::binary);
        // Each input line ends with a newline. The stream is closed at the end of the block, so
        // the file is complete before the child opens it.
        for (const auto& line : input) in << line << '\n';
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens these files as descriptors 0, 1 and 2 before its program starts.
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    try {
        pid = spawn_child({harness}, env, actions);
    } catch (...) {
        posix_spawn_file_actions_destroy(&actions);
        throw;
    }
    posix_spawn_file_actions_destroy(&actions);

    HarnessRun run;
    // Waiting first means the output file holds everything the harness wrote before it is read.
    run.exit_code = wait_child(pid);
    std::istringstream out(slurp(out_path));
    for (std::string line; std::getline(out, line);) {
        run.lines.push_back(line);
        // Parsing without exceptions turns a non-JSON line into a discarded value, which keeps
        // `parsed` as long as `lines`.
        run.parsed.push_back(nlohmann::ordered_json::parse(line, nullptr, false));
    }
    run.errors = slurp(err_path);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    // The folder is removed last, since `rmdir` only removes an empty folder.
    rmdir(dir.c_str());
    return run;
}

}  // namespace vorn::test
