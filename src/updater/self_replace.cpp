#include "updater/self_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/executable_path.h"
#include "platform/private_temp.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// The wait is bounded (about two minutes; after that nothing is changed or started) and tests the exact
// process id. The new file is copied beside the executable and renamed over it in one step, with the old
// file's permission bits; when any of that fails, the old executable and the staged file stay. Either
// way the executable is started again, detached, and the script removes itself and its folder.
constexpr std::string_view kScript = R"SH(#!/bin/sh
# Usage: script PID STAGED CURRENT
pid=$1
staged=$2
current=$3
here=${0%/*}
waited=0
while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge 120 ]; then
        rm -f -- "$0"
        rmdir -- "$here" 2>/dev/null
        exit 1
    fi
    sleep 1
    waited=$((waited + 1))
done
next=${current%/*}/.vorn-self-update-$$.tmp
if cp -- "$staged" "$next" 2>/dev/null &&
    chmod --reference="$current" -- "$next" 2>/dev/null &&
    mv -f -- "$next" "$current" 2>/dev/null; then
    rm -f -- "$staged"
else
    rm -f -- "$next"
fi
"$current" </dev/null >/dev/null 2>&1 &
rm -f -- "$0"
rmdir -- "$here" 2>/dev/null
exit 0
)SH";

Status write_new_file(const fs::path& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd < 0) return error(std::strerror(errno));
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string message = std::strerror(errno);
            ::close(fd);
            return error(message);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) return error(std::strerror(errno));
    return ok_status();
}

}  // namespace

std::string_view self_replace_script() {
    return kScript;
}

Status start_self_replace(ProcessStarter& processes, const fs::path& staged) {
    auto current = current_executable_path();
    if (!current) {
        return error("Cannot resolve current " + current_executable_name() + " path: " + current.error());
    }
    return start_self_replace(processes, staged, ::getpid(), *current);
}

Status start_self_replace(ProcessStarter& processes, const fs::path& staged, pid_t pid,
                          const fs::path& current) {
    auto folder = create_private_temp_dir("vorn-self-update-");
    if (!folder) return error("Failed writing launcher updater script: " + folder.error());
    const fs::path script = *folder / ("vorn-self-update-" + std::to_string(pid) + ".sh");
    if (auto written = write_new_file(script, kScript); !written) {
        return error("Failed writing launcher updater script: " + written.error());
    }
    SpawnOptions options;
    options.argv = {"/bin/sh", script.string(), std::to_string(pid), staged.string(), current.string()};
    options.new_session = true;
    auto child = processes.start(options);
    if (!child) return error("Failed launching self-updater: " + child.error());
    return ok_status();  // the handle is dropped: the script outlives us and is reaped in the background
}

}  // namespace vorn
