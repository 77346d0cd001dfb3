#include "lib/data_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/utf8.h"

namespace vorn {
namespace {

// mkdir -p, leaving existing folders as they are; the error is the system's text.
Status create_all(const std::filesystem::path& dir, mode_t mode) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return ok_status();
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        auto parent = create_all(dir.parent_path(), 0755);
        if (!parent) return parent;
    }
    if (::mkdir(dir.c_str(), mode) != 0) {
        if (errno == EEXIST && std::filesystem::is_directory(dir, ec)) return ok_status();
        return error(std::strerror(errno));
    }
    // The mode asked for, not what the umask leaves of it.
    if (::chmod(dir.c_str(), mode) != 0) return error(std::strerror(errno));
    return ok_status();
}

}  // namespace

Result<DataDirs> init_data_dirs(const KnownFolders& folders) {
    std::filesystem::path base;
    if (folders.local_app_data) {
        base = *folders.local_app_data;
    } else if (folders.user_profile) {
        base = *folders.user_profile / ".local" / "share";
    } else {
        return error("Unable to determine local app data directory");
    }

    DataDirs dirs;
    dirs.root = base / "Vorn";
    dirs.game = dirs.root / "game";
    dirs.instances = dirs.root / "instances";
    dirs.runtimes = dirs.root / "runtimes";
    dirs.backups = dirs.root / "backups";

    for (const auto* dir : {&dirs.root, &dirs.game, &dirs.instances, &dirs.runtimes, &dirs.backups}) {
        auto made = create_all(*dir, dir == &dirs.root ? 0700 : 0755);
        if (!made) return error("Failed creating " + dir->string() + ": " + made.error());
    }
    // An older or hand-made root may be open to others; the stores in it hold secrets.
    struct stat info {};
    if (::stat(dirs.root.c_str(), &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
        ::chmod(dirs.root.c_str(), 0700);
    }
    return dirs;
}

std::string path_text_lossy(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace vorn
