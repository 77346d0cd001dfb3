#include "minecraft/config_backups.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "lib/folder_names.h"
#include "lib/instance_dirs.h"
#include "minecraft/local_time_text.h"
#include "platform/folder_walk.h"
#include "platform/outside_file.h"

namespace vorn {

namespace fs = std::filesystem;

void backup_configs(const DataDirs& dirs, const Instance& instance, const Clock& clock) {
    const fs::path folder = instance_dir(dirs, instance.folder_name);
    const fs::path backup = dirs.backups / sanitize_folder_name(instance.folder_name) / local_stamp(clock.now());
    std::error_code ec;

    // Regular files only, links below "config" not followed: a pipe or device is passed over, and an entry
    // that cannot be read leaves out only itself.
    walk_folder(folder / "config", [&](const fs::path& path, const struct stat& entry) {
        if (!S_ISREG(entry.st_mode)) return;
        const fs::path target = backup / path.lexically_relative(folder);
        std::error_code ignored;
        fs::create_directories(target.parent_path(), ignored);
        copy_outside_file(path, target, OutsideLinks::refuse);
    });

    const fs::path options = folder / "options.txt";
    if (fs::exists(options, ec)) {
        fs::create_directories(backup, ec);
        copy_outside_file(options, backup / "options.txt");
    }
}

}  // namespace vorn
