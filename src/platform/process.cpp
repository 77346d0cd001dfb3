/*
 * Starts child processes with posix_spawnp and keeps track of them until they are reaped.
 * PosixProcessStarter::start sets up the child's descriptors (stdin from /dev/null, stdout and
 * stderr to new pipes or /dev/null, all higher descriptors closed), resets its signal state,
 * merges the environment and hands the pipes' read ends to a ChildProcess. ChildProcess stores the
 * decoded status under its mutex once reap has seen it, so later calls never signal or wait on a
 * pid that was already reaped.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace vorn {
namespace {

std::string system_error_text(int err) { return std::strerror(err); }

// A normal exit sets code and a death by signal sets signal; any other raw value keeps the
// defaults -1 and 0, which success() reads as a failure.
ExitStatus decode(int raw) {
    ExitStatus status;
    if (WIFEXITED(raw)) {
        status.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status.signal = WTERMSIG(raw);
    }
    return status;
}

// Closes whichever ends are still set when it goes out of scope, so an early error return in
// start() leaks nothing. start() takes the read ends by setting them to -1, and the write ends
// close here after the spawn.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    ~Pipe() {
        if (read_end >= 0) ::close(read_end);
        if (write_end >= 0) ::close(write_end);
    }
};

// posix_spawn's file actions and attributes, destroyed on every path out.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

// Entries in environ without '=' are skipped, and emplace keeps the first of any duplicate names.
// `extra` then replaces same-named variables. The map sorts the result by name: environ PATH=/bin
// plus extra {FOO, 1} gives FOO=1 before PATH=/bin.
std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::map<std::string, std::string> vars;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        auto eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        vars.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
    }
    for (const auto& [key, value] : extra) vars[key] = value;
    std::vector<std::string> out;
    out.reserve(vars.size());
    for (const auto& [key, value] : vars) out.push_back(key + "=" + value);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid, int stdout_fd, int stderr_fd)
    : pid_(pid), stdout_fd_(stdout_fd), stderr_fd_(stderr_fd) {}

ChildProcess::~ChildProcess() {
    if (stdout_fd_ >= 0) ::close(stdout_fd_);
    if (stderr_fd_ >= 0) ::close(stderr_fd_);
    std::lock_guard lock(mutex_);
    if (status_) return;
    int raw = 0;
    // ECHILD means another waiter already reaped the child, so nothing is left to collect.
    pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_ || (done < 0 && errno == ECHILD)) return;
    // Still running: leave it running, but make sure it never lingers as a zombie.
    pid_t pid = pid_;
    // The thread captures the pid by value because this object is gone before the child ends;
    // EINTR retries the wait.
    std::thread([pid] {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

int ChildProcess::take_stdout() { return std::exchange(stdout_fd_, -1); }
int ChildProcess::take_stderr() { return std::exchange(stderr_fd_, -1); }

// A stored status is returned without calling waitpid again, because once a pid is reaped it may
// belong to another process. done == 0 happens only with WNOHANG and means the child is still
// running.
std::optional<ExitStatus> ChildProcess::reap(bool block) {
    std::lock_guard lock(mutex_);
    if (status_) return status_;
    int raw = 0;
    for (;;) {
        pid_t done = ::waitpid(pid_, &raw, block ? 0 : WNOHANG);
        if (done == pid_) {
            status_ = decode(raw);
            return status_;
        }
        if (done == 0) return std::nullopt;
        if (errno == EINTR) continue;
        // ECHILD: someone else reaped it; all we can say is that it ended.
        status_ = ExitStatus{};
        return status_;
    }
}

std::optional<ExitStatus> ChildProcess::try_wait() { return reap(false); }

// A blocking reap never comes back empty: any waitpid failure other than EINTR stores an empty
// ExitStatus.
ExitStatus ChildProcess::wait() { return *reap(true); }

// The signal is sent under the lock, so a concurrent reap cannot free the pid between the status
// check and kill(). ESRCH means the child ended but was not reaped yet. The lock is released
// before wait(), which takes it again.
Status ChildProcess::kill() {
    {
        std::lock_guard lock(mutex_);
        if (status_) return ok_status();
        if (::kill(pid_, SIGKILL) != 0 && errno != ESRCH) return error(system_error_text(errno));
    }
    (void)wait();
    return ok_status();
}

// -pid_ addresses the process group whose id is the child's pid; as in kill(), ESRCH is ignored
// and the wait happens outside the lock.
Status ChildProcess::kill_group() {
    {
        std::lock_guard lock(mutex_);
        // Still unreaped, so the pid (and with it the group id) cannot have been reused.
        if (!status_ && ::kill(-pid_, SIGKILL) != 0 && errno != ESRCH) return error(system_error_text(errno));
    }
    (void)wait();
    return ok_status();
}

Result<std::unique_ptr<ChildProcess>> PosixProcessStarter::start(const SpawnOptions& options) {
    if (options.argv.empty() || options.argv.front().empty()) return error(system_error_text(ENOENT));

    Pipe out;
    Pipe err;
    // pipe2 writes into read_end and the field after it, write_end. O_CLOEXEC keeps both ends out
    // of other children, while the dup2 below gives this child a copy without the flag.
    if (options.capture_stdout && ::pipe2(&out.read_end, O_CLOEXEC) != 0) return error(system_error_text(errno));
    if (options.capture_stderr && ::pipe2(&err.read_end, O_CLOEXEC) != 0) return error(system_error_text(errno));

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.capture_stdout) {
        posix_spawn_file_actions_adddup2(&setup.actions, out.write_end, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (options.capture_stderr) {
        posix_spawn_file_actions_adddup2(&setup.actions, err.write_end, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Whatever else is open here (sockets, store files, other children's pipes) stays ours.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    if (options.working_dir) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.working_dir->c_str());
    }

    // An empty mask together with default handling for every catchable signal means the child
    // inherits nothing this process blocks or handles.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.new_session) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&setup.attr, flags);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&setup.attr, &all);

    std::vector<char*> argv;
    argv.reserve(options.argv.size() + 1);
    for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> env_text = merged_environment(options.env);
    std::vector<char*> envp;
    envp.reserve(env_text.size() + 1);
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawnp looks a bare name up in PATH and returns its error number instead of setting
    // errno.
    int rc = ::posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), envp.data());
    if (rc != 0) return error(system_error_text(rc));

    auto child = std::make_unique<ChildProcess>(pid, std::exchange(out.read_end, -1), std::exchange(err.read_end, -1));
    return child;
}

// Each PATH entry is tried in order, skipping empty ones, and the first regular, executable file
// wins. For example, PATH=/usr/bin::/bin and "java" tries /usr/bin/java, then /bin/java.
std::optional<std::filesystem::path> find_in_path(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    while (true) {
        auto colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            std::filesystem::path candidate = std::filesystem::path(std::string(dir)) / program;
            struct stat info {};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace vorn
