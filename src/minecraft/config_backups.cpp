#include "minecraft/config_backups.h"

#include <filesystem>
#include <system_error>

#include "lib/folder_names.h"
#include "lib/instance_dirs.h"
#include "minecraft/local_time_text.h"

namespace vorn {

namespace fs = std::filesystem;

void backup_configs(const DataDirs& dirs, const Instance& instance, const Clock& clock) {
    const fs::path folder = instance_dir(dirs, instance.folder_name);
    const fs::path backup = dirs.backups / sanitize_folder_name(instance.folder_name) / local_stamp(clock.now());
    std::error_code ec;

    const fs::path config = folder / "config";
    if (fs::exists(config, ec)) {
        fs::recursive_directory_iterator it(config, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code entry_ec;
            if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec)) continue;
            const fs::path target = backup / it->path().lexically_relative(folder);
            fs::create_directories(target.parent_path(), entry_ec);
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, entry_ec);
        }
    }

    ec.clear();
    const fs::path options = folder / "options.txt";
    if (fs::exists(options, ec)) {
        fs::create_directories(backup, ec);
        fs::copy_file(options, backup / "options.txt", fs::copy_options::overwrite_existing, ec);
    }
}

}  // namespace vorn
