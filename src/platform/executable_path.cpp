/*
 * Finds the running program's file through the /proc/self/exe link, and names it for messages.
 */
#include "platform/executable_path.h"

#include <errno.h>

#include <system_error>

#include "base/utf8.h"

namespace vorn {

Result<std::filesystem::path> current_executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return error(ec.message());
    return path;
}

std::string current_executable_name() {
    // An unreadable link or an empty file name falls back to the invocation name.
    if (auto path = current_executable_path(); path && !path->filename().empty()) {
        return utf8_lossy(path->filename().native());
    }
    return utf8_lossy(program_invocation_short_name);  // glibc: the last part of argv[0]
}

}  // namespace vorn
