#pragma once
// Starting child processes: always an argument vector (never a shell), descriptors closed on exec,
// and every child reaped, either by its owner or in the background once the handle is dropped.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vorn {

struct SpawnOptions {
    // argv[0] is the program: a path, or a bare name looked up in PATH.
    std::vector<std::string> argv;
    std::optional<std::filesystem::path> working_dir;
    // Variables set (or replaced) on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> env;
    // Pipes for the child's output; otherwise it goes to /dev/null. Standard input is always /dev/null.
    bool capture_stdout = false;
    bool capture_stderr = false;
    // Detach the child into its own session, so it outlives us and gets no terminal signals.
    bool new_session = true;
};

struct ExitStatus {
    int code = -1;    // exit code when the child exited normally, else -1
    int signal = 0;   // the signal that ended it, else 0
    bool success() const { return signal == 0 && code == 0; }
};

class ChildProcess {
public:
    ChildProcess(pid_t pid, int stdout_fd, int stderr_fd);
    virtual ~ChildProcess();  // closes pipes; a child not yet reaped is reaped by a background thread
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Hands over the read end of a captured stream (-1 when not captured or already taken).
    int take_stdout();
    int take_stderr();
    // The exit status once the child has ended (it is then reaped); nothing while it runs.
    std::optional<ExitStatus> try_wait();
    // Blocks until the child ends.
    ExitStatus wait();
    // SIGKILL, then reaps. Killing a child that has already ended is no error. Virtual so that tests
    // can stand in a kill that fails: a child of our own cannot be made to refuse SIGKILL.
    virtual Status kill();
    // SIGKILL to the child's whole process group (a child started in a new session leads its own),
    // then reaps the child; its own children then die too instead of holding our pipes open.
    Status kill_group();

private:
    std::optional<ExitStatus> reap(bool block);

    pid_t pid_;
    int stdout_fd_;
    int stderr_fd_;
    std::mutex mutex_;
    std::optional<ExitStatus> status_;
};

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // The error is the system's text for the failure (e.g. "No such file or directory").
    virtual Result<std::unique_ptr<ChildProcess>> start(const SpawnOptions& options) = 0;
};

// posix_spawn-based starter.
class PosixProcessStarter final : public ProcessStarter {
public:
    Result<std::unique_ptr<ChildProcess>> start(const SpawnOptions& options) override;
};

// Looks a bare program name up in PATH the way the shell would; nothing when it is not found.
std::optional<std::filesystem::path> find_in_path(const std::string& program);

}  // namespace vorn
