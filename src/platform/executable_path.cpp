#include "platform/executable_path.h"

#include <system_error>

namespace vorn {

Result<std::filesystem::path> current_executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return error(ec.message());
    return path;
}

}  // namespace vorn
