#include "minecraft/worlds.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "base/utf8.h"
#include "lib/instance_dirs.h"
#include "lib/list_orders.h"
#include "minecraft/local_time_text.h"
#include "platform/folder_walk.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// The whole size or an error: a figure that left out an entry it could not read would be wrong.
Result<std::uint64_t> regular_file_bytes(const fs::path& world, const fs::path& instance_folder) {
    std::uint64_t total = 0;
    WalkLimits limits;
    limits.within = instance_folder;
    auto walked = walk_folder(
        world,
        [&](const fs::path&, const struct stat& entry) {
            if (S_ISREG(entry.st_mode)) total += static_cast<std::uint64_t>(entry.st_size);
        },
        limits);
    if (!walked) return error("Could not read " + walked.error());
    return total;
}

std::string folder_time(const fs::path& folder) {
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0) return "Unknown";
    const UtcTime time{std::chrono::duration_cast<UtcTime::duration>(std::chrono::seconds{st.st_mtim.tv_sec} +
                                                                      std::chrono::nanoseconds{st.st_mtim.tv_nsec})};
    return local_display_time(time).value_or("Unknown");
}

}  // namespace

Result<std::vector<WorldInfo>> list_worlds(const DataDirs& dirs, std::string_view folder_name) {
    const fs::path instance_folder = instance_dir(dirs, folder_name);
    // The listing is read whole and closed before any world is walked: one descriptor at a time.
    std::vector<fs::path> folders;
    std::error_code ec;
    fs::directory_iterator it(instance_folder / "saves", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code entry_ec;
        if (it->is_directory(entry_ec)) folders.push_back(it->path());
    }
    it = fs::directory_iterator();

    std::vector<WorldInfo> worlds;
    for (const auto& folder : folders) {
        // A link to a folder elsewhere is not one of this instance's worlds: its walk would leave the folder.
        if (!resolves_inside(folder, instance_folder)) continue;
        WorldInfo world;
        world.name = utf8_lossy(folder.filename().native());
        world.folder = world.name;
        world.last_modified = folder_time(folder);
        auto size = regular_file_bytes(folder, instance_folder);
        if (!size) return error(size.error());
        world.size_bytes = *size;
        worlds.push_back(std::move(world));
    }
    sort_worlds(worlds);
    return worlds;
}

}  // namespace vorn
