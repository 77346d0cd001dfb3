#include "platform/outside_file.h"

#include <gtest/gtest.h>

#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

using testing::TempHome;

TEST(OutsideFile, ReadsRegularFilesWithinTheBound) {
    TempHome home;
    auto file = home.path() / "a.txt";
    testing::write_file(file, "0123456789");

    auto whole = read_outside_file(file, 10);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(*whole, "0123456789");

    auto big = read_outside_file(file, 9);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), "a.txt is larger than 9 bytes");

    bool cut = true;
    auto small = read_outside_file_tail(file, 64, cut);
    ASSERT_TRUE(small) << small.error();
    EXPECT_EQ(*small, "0123456789");
    EXPECT_FALSE(cut);
    auto tail = read_outside_file_tail(file, 4, cut);
    ASSERT_TRUE(tail) << tail.error();
    EXPECT_EQ(*tail, "6789");
    EXPECT_TRUE(cut);

    // A link to a regular file is read unless links are refused.
    std::filesystem::create_symlink(file, home.path() / "link.txt");
    EXPECT_TRUE(read_outside_file(home.path() / "link.txt", 10));
    EXPECT_FALSE(read_outside_file(home.path() / "link.txt", 10, OutsideLinks::refuse));
}

TEST(OutsideFile, RefusesPipesDevicesAndFoldersAtOnce) {
    TempHome home;
    auto fifo = home.path() / "pack.zip";
    testing::make_fifo(fifo);
    testing::link_to_zero_device(home.path() / "zero.log");
    std::filesystem::create_directories(home.path() / "folder.json");

    struct Case {
        std::filesystem::path path;
        std::string message;
    };
    const Case cases[] = {
        {fifo, "pack.zip is not a regular file"},
        {home.path() / "zero.log", "zero.log is not a regular file"},
        {home.path() / "folder.json", "folder.json is not a regular file"},
    };
    for (const auto& c : cases) {
        bool answered = testing::answers_within(
            [&] {
                auto whole = read_outside_file(c.path, 1024);
                ASSERT_FALSE(whole);
                EXPECT_EQ(whole.error(), c.message);
                bool cut = false;
                auto tail = read_outside_file_tail(c.path, 1024, cut);
                ASSERT_FALSE(tail);
                EXPECT_EQ(tail.error(), c.message);
            },
            {fifo});
        EXPECT_TRUE(answered) << c.path;
    }
    auto missing = OutsideFile::open(home.path() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace vorn
