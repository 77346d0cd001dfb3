#include "minecraft/worlds.h"

#include <gtest/gtest.h>

#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;

// A folder below a world that cannot be opened (no descriptor left) leaves out only itself: every world
// still counts all its other files.
TEST(Worlds, AFolderTheSizeWalkCannotOpenIsSkipped) {
    testing::TempHome home;
    DataDirs dirs{home.path(), home.path() / "game", home.path() / "instances", home.path() / "runtimes",
                  home.path() / "backups"};
    const fs::path saves = dirs.instances / "Pack" / "saves";
    for (const char* world : {"North", "South", "West"})
        testing::make_files_beside_deep_folder(saves / world, 10, 100);

    std::vector<WorldInfo> worlds;
    {
        testing::FewFreeDescriptors few;
        worlds = list_worlds(dirs, "Pack");
    }
    ASSERT_EQ(worlds.size(), 3u);
    for (const auto& world : worlds) EXPECT_EQ(world.size_bytes, 1000u) << world.name;
}

}  // namespace
}  // namespace vorn
