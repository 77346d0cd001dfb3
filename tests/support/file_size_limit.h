#pragma once
// An interruption at a known point without any timing: `work` runs in a child process that the kernel
// stops (SIGXFSZ) the moment it writes past `limit` bytes into one file, as a crash or a kill would in
// the middle of writing.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>

namespace vorn::testing {

// The signal that ended the child; 0 when `work` ran to its end.
inline int run_with_file_size_limit(rlim_t limit, const std::function<void()>& work) {
    pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit no_core {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &no_core);
        struct rlimit size {
            limit, limit
        };
        ::setrlimit(RLIMIT_FSIZE, &size);
        work();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace vorn::testing
