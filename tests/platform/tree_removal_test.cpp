#include "platform/tree_removal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// However deep the tree, the removal holds a few descriptors: 255 levels go under a limit that leaves
// far fewer free, and each folder is entered once.
TEST(TreeRemoval, ADeepTreeGoesWholeUnderFewDescriptors) {
    testing::TempHome home;
    const fs::path root = home.path() / "gone";
    write_file(root / "top.txt", "t");
    write_file(testing::make_deep_folder(root / "config", 255) / "bottom.txt", "b");
    std::vector<fs::path> entered;
    Status removed = error("not run");
    {
        testing::FewFreeDescriptors few(8);
        removed = remove_tree(root, [&](const fs::path& folder) { entered.push_back(folder); });
    }
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_EQ(entered.front(), root);
    EXPECT_EQ(entered.size(), 1u + 1u + 1u + 255u * 5u);  // root, config, deep, five folders per level
}

// Links go themselves; what they lead to stays. A missing path is no error, and a file goes as itself.
TEST(TreeRemoval, LinksGoNeverWhatTheyLeadTo) {
    testing::TempHome home;
    const fs::path outside = home.path() / "outside";
    write_file(outside / "kept.txt", "kept");
    const fs::path root = home.path() / "gone";
    fs::create_directories(root / "sub");
    fs::create_directory_symlink(outside, root / "sub" / "to-folder");
    fs::create_symlink(outside / "kept.txt", root / "to-file");
    ASSERT_TRUE(remove_tree(root));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_EQ(read_file(outside / "kept.txt"), "kept");

    // The root itself a link: the link goes.
    fs::create_directory_symlink(outside, root);
    ASSERT_TRUE(remove_tree(root));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_EQ(read_file(outside / "kept.txt"), "kept");

    EXPECT_TRUE(remove_tree(home.path() / "never-there"));
    write_file(home.path() / "file.txt", "f");
    ASSERT_TRUE(remove_tree(home.path() / "file.txt"));
    EXPECT_FALSE(fs::exists(home.path() / "file.txt"));
}

// What cannot be removed is answered with the system's text, and stays.
TEST(TreeRemoval, AProblemIsAnsweredAndWhatIsLeftStays) {
    testing::TempHome home;
    const fs::path root = home.path() / "gone";
    write_file(root / "a" / "b" / "c.txt", "c");
    std::optional<testing::FewFreeDescriptors> none_free;
    auto removed = remove_tree(root, [&](const fs::path& folder) {
        if (folder.filename() == "a") none_free.emplace(0);
    });
    none_free.reset();
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), "Too many open files");
    EXPECT_EQ(read_file(root / "a" / "b" / "c.txt"), "c");
}

}  // namespace
}  // namespace vorn
