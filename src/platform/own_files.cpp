#include "platform/own_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vorn {

namespace fs = std::filesystem;

Status create_own_folders(const fs::path& dir, mode_t mode) {
    std::error_code ec;
    if (dir.empty() || fs::is_directory(dir, ec)) return ok_status();
    // Only a missing parent is made; anything else in its place fails the mkdir below with the system's text.
    if (dir.has_parent_path() && dir.parent_path() != dir && !fs::exists(fs::symlink_status(dir.parent_path(), ec))) {
        if (auto parent = create_own_folders(dir.parent_path(), mode); !parent) return parent;
    }
    if (::mkdir(dir.c_str(), mode) != 0) {
        if (errno == EEXIST && fs::is_directory(dir, ec)) return ok_status();  // made by someone else meanwhile
        return error(std::strerror(errno));
    }
    if (::chmod(dir.c_str(), mode) != 0) return error(std::strerror(errno));
    return ok_status();
}

Status ensure_own_folder(const fs::path& dir) {
    if (auto made = create_own_folders(dir); !made) return made;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::chmod(dir.c_str(), st.st_mode & 07777 & ~mode_t(S_IWGRP | S_IWOTH));
    }
    return ok_status();
}

}  // namespace vorn
