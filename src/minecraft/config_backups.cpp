#include "minecraft/config_backups.h"

#include <filesystem>
#include <system_error>

#include "lib/folder_names.h"
#include "lib/instance_dirs.h"
#include "minecraft/local_time_text.h"
#include "platform/folder_copy.h"
#include "platform/outside_file.h"

namespace vorn {

namespace fs = std::filesystem;

void backup_configs(const DataDirs& dirs, const Instance& instance, const Clock& clock) {
    const fs::path folder = instance_dir(dirs, instance.folder_name);
    const fs::path backup = dirs.backups / sanitize_folder_name(instance.folder_name) / local_stamp(clock.now());
    std::error_code ec;

    // A backup is as much as can be copied: a file that cannot be read leaves out only itself.
    (void)copy_regular_files(folder, folder / "config", backup, folder, OnCopyProblem::go_on);

    const fs::path options = folder / "options.txt";
    if (fs::exists(options, ec)) {
        fs::create_directories(backup, ec);
        (void)copy_outside_file(options, backup / "options.txt");
    }
}

}  // namespace vorn
