#include "minecraft/worlds.h"

#include <gtest/gtest.h>

#include "platform/folder_walk.h"
#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;

class Worlds : public ::testing::Test {
  protected:
    testing::TempHome home;
    DataDirs dirs{home.path(), home.path() / "game", home.path() / "instances", home.path() / "runtimes",
                  home.path() / "backups"};
    const fs::path saves = dirs.instances / "Pack" / "saves";
};

// Worlds deeper than a walk could hold open one descriptor per level: every call counts every file, the
// one at the bottom of each deep folder included.
TEST_F(Worlds, DeepWorldsAreMeasuredWholeWithFewDescriptors) {
    for (const char* world : {"North", "South", "West"})
        testing::make_files_beside_deep_folder(saves / world, 10, 100);
    for (int call = 0; call < 3; ++call) {
        Result<std::vector<WorldInfo>> worlds = error("not run");
        {
            testing::FewFreeDescriptors few(1);
            worlds = list_worlds(dirs, "Pack");
        }
        ASSERT_TRUE(worlds) << worlds.error();
        ASSERT_EQ(worlds->size(), 3u);
        for (const auto& world : *worlds) EXPECT_EQ(world.size_bytes, 1100u) << world.name;
    }
}

// A figure is right or the command fails: a world the walk cannot read whole (here: nested deeper than
// any walk goes) is an error, never a smaller size.
TEST_F(Worlds, AWorldThatCannotBeReadWholeFailsTheCall) {
    testing::write_file(saves / "Fine" / "level.dat", "x");
    testing::write_file(testing::make_deep_folder(saves / "Abyss", kWalkDepthCeiling + 1) / "f", "x");
    auto worlds = list_worlds(dirs, "Pack");
    ASSERT_FALSE(worlds);
    EXPECT_TRUE(worlds.error().starts_with("Could not read Abyss/deep/d0/d1/")) << worlds.error();
    EXPECT_TRUE(worlds.error().ends_with(": folders nested more than 256 deep")) << worlds.error();
}

// A world that is a link counts when it leads to a folder inside the instance; one that leads out of it is
// not walked, and so not listed.
TEST_F(Worlds, OnlyLinksThatStayInsideTheInstanceAreWorlds) {
    testing::write_file(saves / "Real" / "level.dat", std::string(10, 'x'));
    testing::write_file(dirs.instances / "Pack" / "kept" / "level.dat", std::string(20, 'x'));
    testing::write_file(home.path() / "elsewhere" / "level.dat", std::string(40, 'x'));
    fs::create_directory_symlink(saves / "Real", saves / "Alias");
    fs::create_directory_symlink(dirs.instances / "Pack" / "kept", saves / "Kept");
    fs::create_directory_symlink(home.path() / "elsewhere", saves / "Out");
    fs::create_directory_symlink("/proc/self", saves / "Proc");

    auto worlds = list_worlds(dirs, "Pack");
    ASSERT_TRUE(worlds) << worlds.error();
    std::vector<std::pair<std::string, std::uint64_t>> seen;
    for (const auto& world : *worlds) seen.emplace_back(world.name, world.size_bytes);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::uint64_t>>{
                        {"Alias", 10}, {"Kept", 20}, {"Real", 10}}));
}

}  // namespace
}  // namespace vorn
