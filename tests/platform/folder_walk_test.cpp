#include "platform/folder_walk.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

// However deep the tree, a walk holds one descriptor at a time: with a single one free it sees every entry,
// the file at the bottom of a deep folder included; links are reported, not entered. With none free it
// answers why it saw nothing.
TEST(FolderWalk, HoldsOneDescriptorWhateverTheDepth) {
    testing::TempHome home;
    auto root = home.path() / "mods";
    std::set<std::string> expected;
    for (int i = 0; i < 10; ++i) {
        testing::write_file(root / ("z" + std::to_string(i) + ".jar"), "x");
        expected.insert("z" + std::to_string(i) + ".jar");
    }
    testing::write_file(root / "sub" / "b.jar", "x");
    expected.insert("sub/b.jar");
    std::filesystem::create_directory_symlink(root / "sub", root / "link");
    auto bottom = testing::make_deep_folder(root, 200) / "bottom.jar";
    testing::write_file(bottom, "x");
    expected.insert(bottom.lexically_relative(root).generic_string());

    std::set<std::string> files;
    std::set<std::string> links;
    Status walked = error("not run");
    {
        testing::FewFreeDescriptors few(1);
        walked = walk_folder(root, [&](const std::filesystem::path& path, const struct stat& info) {
            auto relative = path.lexically_relative(root).generic_string();
            if (S_ISREG(info.st_mode)) files.insert(relative);
            if (S_ISLNK(info.st_mode)) links.insert(relative);
        });
    }
    EXPECT_TRUE(walked) << walked.error();
    EXPECT_EQ(files, expected);
    EXPECT_EQ(links, std::set<std::string>{"link"});

    Status starved = ok_status();
    {
        testing::FewFreeDescriptors none(0);
        starved = walk_folder(root, [](const std::filesystem::path&, const struct stat&) {});
    }
    ASSERT_FALSE(starved);
    EXPECT_EQ(starved.error(), "mods: Too many open files");
}

// A folder nested deeper than any walk goes is an error naming it; what lies above it is still visited.
TEST(FolderWalk, RefusesFoldersPastTheDepthCeiling) {
    testing::TempHome home;
    auto root = home.path() / "World";
    testing::write_file(root / "level.dat", "x");
    testing::write_file(testing::make_deep_folder(root, kWalkDepthCeiling + 1) / "f", "x");
    std::set<std::string> files;
    auto walked = walk_folder(root, [&](const std::filesystem::path& path, const struct stat& info) {
        if (S_ISREG(info.st_mode)) files.insert(path.filename().string());
    });
    ASSERT_FALSE(walked);
    EXPECT_TRUE(walked.error().starts_with("World/deep/d0/d1/")) << walked.error();
    EXPECT_TRUE(walked.error().ends_with("...: folders nested more than 256 deep")) << walked.error();
    EXPECT_EQ(files, std::set<std::string>{"level.dat"});
}

// The root is entered only when it leads inside `within` (through links or not); without `within` it is
// followed wherever it leads. Links below the root are never entered.
TEST(FolderWalk, StaysInsideTheFolderItWalks) {
    testing::TempHome home;
    const auto instance = home.path() / "instance";
    testing::write_file(instance / "mods" / "a.jar", "x");
    testing::write_file(instance / "shared" / "b.jar", "x");
    testing::write_file(home.path() / "outside" / "c.jar", "x");
    std::filesystem::create_directory_symlink(instance / "shared", instance / "mods" / "below");
    std::filesystem::create_directory_symlink(instance / "shared", instance / "config");
    std::filesystem::create_directory_symlink(home.path() / "outside", instance / "resourcepacks");
    std::filesystem::create_directory_symlink("/proc/self", instance / "shaderpacks");
    std::filesystem::create_directory_symlink(instance, home.path() / "alias");

    struct Case {
        std::filesystem::path root;
        std::filesystem::path within;
        std::set<std::string> seen;
    };
    const Case cases[] = {
        {instance / "mods", instance, {"a.jar", "below"}},
        {instance / "config", instance, {"b.jar"}},
        {instance / "resourcepacks", instance, {}},
        {instance / "shaderpacks", instance, {}},
        {home.path() / "alias" / "config", instance, {"b.jar"}},
        {instance / "config", home.path() / "alias", {"b.jar"}},
        {instance / "resourcepacks", {}, {"c.jar"}},
    };
    for (const auto& c : cases) {
        std::set<std::string> seen;
        WalkLimits limits;
        limits.within = c.within;
        auto walked = walk_folder(
            c.root,
            [&](const std::filesystem::path& path, const struct stat&) {
                seen.insert(path.lexically_relative(c.root).generic_string());
            },
            limits);
        EXPECT_TRUE(walked) << c.root << ": " << walked.error();
        EXPECT_EQ(seen, c.seen) << c.root << " within " << c.within;
    }
}

// The depth limit and the folders a caller leaves out: what is not entered is still visited itself.
TEST(FolderWalk, StopsAtTheDepthAndAtFoldersNotEntered) {
    testing::TempHome home;
    auto root = home.path() / "runtimes";
    for (const char* file : {"a/1", "a/b/2", "a/b/c/3", "skip/4", "skip/deeper/5"})
        testing::write_file(root / file, "x");
    struct Case {
        int max_depth;
        bool leave_out_skip;
        std::set<std::string> seen;
    };
    const Case cases[] = {
        {0, false, {}},
        {1, false, {"a", "skip"}},
        {3, false, {"a", "a/1", "a/b", "a/b/2", "a/b/c", "skip", "skip/4", "skip/deeper", "skip/deeper/5"}},
        {std::numeric_limits<int>::max(), true, {"a", "a/1", "a/b", "a/b/2", "a/b/c", "a/b/c/3", "skip"}},
    };
    for (const auto& c : cases) {
        WalkLimits limits{c.max_depth, {}, {}, {}};
        if (c.leave_out_skip)
            limits.enter = [](const std::filesystem::path& path, const struct stat&) {
                return path.filename() != "skip";
            };
        std::set<std::string> seen;
        auto walked = walk_folder(
            root,
            [&](const std::filesystem::path& path, const struct stat&) {
                seen.insert(path.lexically_relative(root).generic_string());
            },
            limits);
        EXPECT_TRUE(walked) << walked.error();
        EXPECT_EQ(seen, c.seen) << c.max_depth;
    }
}

}  // namespace
}  // namespace vorn
