#include "platform/regular_file_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn {
namespace {

// The file system does not know the rename's flags: only the plain rename is left.
bool flags_unsupported(int error_number) {
    return error_number == EINVAL || error_number == ENOSYS;
}

}  // namespace

Status replace_regular_file(const std::filesystem::path& temp, const std::filesystem::path& target,
                            const std::string& shown) {
    const std::string not_regular = shown + " is not a regular file";
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat info;
        if (::lstat(target.c_str(), &info) != 0) {
            if (errno != ENOENT) return error(std::strerror(errno));
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
                return ok_status();
            if (errno == EEXIST) continue;  // made meanwhile: look at it again
            if (!flags_unsupported(errno)) return error(std::strerror(errno));
        } else {
            if (!S_ISREG(info.st_mode)) return error(not_regular);
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
                // `temp` now names what was at the target. A regular file goes; anything else was put
                // there after the look above and gets its place back.
                struct stat old;
                if (::lstat(temp.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
                    ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
                    return error(not_regular);
                }
                ::unlink(temp.c_str());  // should this fail, the old file stays under the temporary name
                return ok_status();
            }
            if (errno == ENOENT) continue;  // removed meanwhile
            if (!flags_unsupported(errno)) return error(std::strerror(errno));
        }
        // Right after the look: as close as a file system without atomic exchange allows.
        if (std::rename(temp.c_str(), target.c_str()) != 0) return error(std::strerror(errno));
        return ok_status();
    }
    return error(not_regular);
}

}  // namespace vorn
