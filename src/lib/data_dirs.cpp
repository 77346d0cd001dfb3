/*
 * Resolves the launcher's data folders from the known user folders and creates them: the root
 * private, the four subfolders below it with mode 0755. init_data_dirs runs locate, root, then
 * subfolders in that order, and each step stops at its first error.
 */
#include "lib/data_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/utf8.h"
#include "platform/own_files.h"

namespace vorn {
namespace {

// mkdir -p, leaving existing folders as they are: the folders above get 0755, `dir` itself `mode`.
Status create_all(const std::filesystem::path& dir, mode_t mode) {
    // A path whose parent is itself, such as the filesystem root, gets no parent step.
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        if (auto parent = create_own_folders(dir.parent_path()); !parent) return parent;
    }
    return create_own_folders(dir, mode);
}

}  // namespace

Result<DataDirs> locate_data_dirs(const KnownFolders& folders) {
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
    return dirs;
}

Status create_data_root(const DataDirs& dirs) {
    if (auto made = create_all(dirs.root, 0700); !made) return error("Failed creating " + dirs.root.string() + ": " + made.error());
    return ok_status();
}

Status create_data_subfolders(const DataDirs& dirs) {
    // An older or hand-made root may be open to others; the stores in it hold secrets.
    struct stat info {};
    // Only a root owned by the effective user and carrying any group or other bit is narrowed to
    // 0700; e.g. mode 0755 matches.
    if (::stat(dirs.root.c_str(), &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
        ::chmod(dirs.root.c_str(), 0700);
    }
    // Subfolders are made in the order game, instances, runtimes, backups, stopping at the first
    // failure.
    for (const auto* dir : {&dirs.game, &dirs.instances, &dirs.runtimes, &dirs.backups}) {
        if (auto made = create_all(*dir, 0755); !made) return error("Failed creating " + dir->string() + ": " + made.error());
    }
    return ok_status();
}

Result<DataDirs> init_data_dirs(const KnownFolders& folders) {
    auto dirs = locate_data_dirs(folders);
    if (!dirs) return dirs;
    if (auto made = create_data_root(*dirs); !made) return error(made.error());
    if (auto made = create_data_subfolders(*dirs); !made) return error(made.error());
    return dirs;
}

std::string path_text_lossy(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace vorn
