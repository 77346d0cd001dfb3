#include "lib/instance_dirs.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

class InstanceDirs : public ::testing::Test {
protected:
    testing::TempHome home;
    DataDirs dirs{home.path(), home.path(), home.path() / "instances", home.path(), home.path()};
    void SetUp() override { std::filesystem::create_directories(dirs.instances); }
    std::string unique(std::string_view name) { return unique_instance_folder(dirs, name, random_uuid_source()); }
};

TEST_F(InstanceDirs, FolderNamesAreSanitisedAgainOnEveryCall) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"My Pack", "My Pack"}, {"My Pack!", "My Pack_"}, {"a/b", "a_b"},     {"", "instance"},
        {"...", "instance"},    {"???", "___"},           {"Caf\xC3\xA9", "Caf_"}, {".hidden", ".hidden"},
        {"pack...", "pack"},    {"pack .", "pack "},      {"pack ", "pack"},
    };
    for (auto [name, folder] : cases) EXPECT_EQ(instance_dir(dirs, name), dirs.instances / folder) << name;
}

TEST_F(InstanceDirs, UniqueFolderTakesTheLowestFreeNameAndReservesIt) {
    EXPECT_EQ(unique("My Pack"), "My Pack");
    EXPECT_TRUE(std::filesystem::is_directory(dirs.instances / "My Pack"));
    EXPECT_EQ(unique("My Pack"), "My Pack-2");
    std::filesystem::remove(dirs.instances / "My Pack-2");
    testing::write_file(dirs.instances / "My Pack-3", "a plain file takes the name too");
    EXPECT_EQ(unique("My Pack"), "My Pack-2");
    EXPECT_EQ(unique("My Pack"), "My Pack-4");
    EXPECT_EQ(unique("  "), "instance");
    EXPECT_EQ(unique("..."), "instance-2");
}

TEST_F(InstanceDirs, TrailingSpaceFormIsTestedWhereItsFolderWillBe) {
    std::filesystem::create_directory(dirs.instances / "pack");
    auto name = unique("pack .");
    EXPECT_EQ(name, "pack -2");
    EXPECT_NE(instance_dir(dirs, name), dirs.instances / "pack");
}

TEST_F(InstanceDirs, RandomSuffixWhenEveryNumberIsTaken) {
    std::filesystem::create_directory(dirs.instances / "full");
    for (int n = 2; n <= 999; ++n) std::filesystem::create_directory(dirs.instances / ("full-" + std::to_string(n)));
    auto a = unique("full"), b = unique("full");
    EXPECT_TRUE(std::regex_match(a, std::regex("full-[0-9a-f]{6}"))) << a;
    EXPECT_NE(a, b);
}

TEST_F(InstanceDirs, SimultaneousChoicesNeverShareAFolder) {
    std::vector<std::string> names(8);
    std::vector<std::thread> threads;
    for (auto& n : names) threads.emplace_back([&] { n = unique("Same"); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

}  // namespace
}  // namespace vorn
