#include "platform/private_temp.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vorn {

Result<std::filesystem::path> create_private_temp_dir(std::string_view prefix) {
    std::filesystem::path base = "/tmp";
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] == '/') base = tmpdir;
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp picks a random name, creates it exclusively and gives it mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) return error(std::strerror(errno));
    return std::filesystem::path(pattern);
}

}  // namespace vorn
