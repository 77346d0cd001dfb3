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

// An entry that cannot be read adds nothing; the rest of the world still counts.
std::uint64_t regular_file_bytes(const fs::path& folder) {
    std::uint64_t total = 0;
    walk_folder(folder, [&](const fs::path&, const struct stat& entry) {
        if (S_ISREG(entry.st_mode)) total += static_cast<std::uint64_t>(entry.st_size);
    });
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

std::vector<WorldInfo> list_worlds(const DataDirs& dirs, std::string_view folder_name) {
    std::vector<WorldInfo> worlds;
    std::error_code ec;
    fs::directory_iterator it(instance_dir(dirs, folder_name) / "saves", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code entry_ec;
        if (!it->is_directory(entry_ec)) continue;
        WorldInfo world;
        world.name = utf8_lossy(it->path().filename().native());
        world.folder = world.name;
        world.last_modified = folder_time(it->path());
        world.size_bytes = regular_file_bytes(it->path());
        worlds.push_back(std::move(world));
    }
    sort_worlds(worlds);
    return worlds;
}

}  // namespace vorn
