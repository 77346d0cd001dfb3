#include "platform/folder_walk.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

TEST(FolderWalk, SkipsWhatItCannotReadAndGoesOn) {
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
    testing::make_deep_folder(root);

    std::set<std::string> files;
    std::set<std::string> links;
    {
        testing::FewFreeDescriptors few;
        walk_folder(root, [&](const std::filesystem::path& path, const struct stat& info) {
            auto relative = path.lexically_relative(root).generic_string();
            if (S_ISREG(info.st_mode)) files.insert(relative);
            if (S_ISLNK(info.st_mode)) links.insert(relative);
        });
    }
    EXPECT_EQ(files, expected);
    EXPECT_EQ(links, std::set<std::string>{"link"});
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
        WalkLimits limits{c.max_depth, {}};
        if (c.leave_out_skip)
            limits.enter = [](const std::filesystem::path& path, const struct stat&) {
                return path.filename() != "skip";
            };
        std::set<std::string> seen;
        walk_folder(
            root,
            [&](const std::filesystem::path& path, const struct stat&) {
                seen.insert(path.lexically_relative(root).generic_string());
            },
            limits);
        EXPECT_EQ(seen, c.seen) << c.max_depth;
    }
}

}  // namespace
}  // namespace vorn
