#include "platform/folder_copy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Going on past problems, a copy names every file or folder it could not copy, not only the first, each
// relative to the folder named from; what it could copy is copied. Descriptors are what fails here, as
// they fail for root too: with one free the folders are listed but no file can be written, with none not
// even the first folder can be opened.
TEST(FolderCopy, NamesEveryEntryItCouldNotCopy) {
    testing::TempHome home;
    const auto game = home.path() / "game";
    for (const char* file : {"config/c.toml", "config/one/a.toml", "config/two/b.toml"})
        testing::write_file(game / file, "x");

    struct Case {
        int free;
        std::set<std::string> left_out;
    };
    const Case cases[] = {
        {1,
         {"Skipped config/c.toml: Too many open files", "Skipped config/one/a.toml: Too many open files",
          "Skipped config/two/b.toml: Too many open files"}},
        {0, {"Skipped config: Too many open files"}},
    };
    for (const auto& c : cases) {
        const auto target = home.path() / ("copy" + std::to_string(c.free));
        LeftOut left_out(game);
        CopiedFiles copied;
        {
            testing::FewFreeDescriptors few(c.free);
            copied = copy_regular_files(game, game / "config", target, game, OnCopyProblem::go_on, &left_out);
        }
        const auto texts = left_out.texts();
        EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()), c.left_out) << c.free;
        EXPECT_EQ(copied.count, 0u);
        ASSERT_TRUE(copied.problem);
        EXPECT_TRUE(copied.problem->starts_with("Could not copy config")) << *copied.problem;
    }

    // With descriptors to spare, the same tree is copied whole and nothing is left out.
    LeftOut left_out(game);
    auto copied = copy_regular_files(game, game / "config", home.path() / "whole", game, OnCopyProblem::go_on,
                                     &left_out);
    EXPECT_EQ(copied.count, 3u);
    EXPECT_FALSE(copied.problem);
    EXPECT_TRUE(left_out.texts().empty());
    EXPECT_EQ(testing::regular_files_below(home.path() / "whole"),
              (std::set<std::string>{"config/c.toml", "config/one/a.toml", "config/two/b.toml"}));
}

}  // namespace
}  // namespace vorn
