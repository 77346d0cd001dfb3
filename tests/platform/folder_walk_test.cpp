#include "platform/folder_walk.h"

#include <gtest/gtest.h>

#include <set>

#include "support/special_files.h"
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

}  // namespace
}  // namespace vorn
