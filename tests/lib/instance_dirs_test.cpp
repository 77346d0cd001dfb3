#include "lib/instance_dirs.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "platform/work_folder.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

class InstanceDirs : public ::testing::Test {
protected:
    testing::TempHome home;
    DataDirs dirs{home.path(), home.path(), home.path() / "instances", home.path(), home.path()};
    void SetUp() override { std::filesystem::create_directories(dirs.instances); }
    // A new (empty) instance folder put in place for `name`; its folder name.
    std::string unique(std::string_view name) {
        auto work = make_new_instance_work_folder(dirs, kCreateWorkPrefix);
        EXPECT_TRUE(work) << work.error();
        auto placed = place_new_instance_folder(dirs, *work, name, random_uuid_source());
        EXPECT_TRUE(placed) << placed.error();
        return placed ? *placed : std::string();
    }
};

TEST_F(InstanceDirs, FolderNamesAreSanitisedAgainOnEveryCall) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"My Pack", "My Pack"}, {"My Pack!", "My Pack_"}, {"a/b", "a_b"},     {"", "instance"},
        {"...", "instance"},    {"???", "___"},           {"Caf\xC3\xA9", "Caf_"}, {".hidden", ".hidden"},
        {"pack...", "pack"},    {"pack .", "pack "},      {"pack ", "pack"},
    };
    for (auto [name, folder] : cases) EXPECT_EQ(instance_dir(dirs, name), dirs.instances / folder) << name;
}

TEST_F(InstanceDirs, ANewFolderTakesTheLowestFreeNameAndNeverReplacesAnything) {
    EXPECT_EQ(unique("My Pack"), "My Pack");
    EXPECT_TRUE(std::filesystem::is_directory(dirs.instances / "My Pack"));
    EXPECT_EQ(unique("My Pack"), "My Pack-2");
    std::filesystem::remove_all(dirs.instances / "My Pack-2");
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

// Start-up brings the instances folder in line with a store it read whole: a marked folder a record names
// keeps its files and loses the mark; one no record names goes; a folder without the mark is the player's
// and stays whatever it holds; work no job holds goes, held work stays. Without such a store nothing goes
// and every mark does, so that a later start cannot remove what the store set aside may name.
TEST_F(InstanceDirs, StartUpTidyRemovesOnlyWhatAStoreReadWholeLeavesUnrecorded) {
    namespace fs = std::filesystem;
    const std::string mark(kUnrecordedMark);
    auto in = [&](const std::string& name) { return dirs.instances / name; };
    Instance recorded;
    recorded.folder_name = "Recorded";
    const std::vector<Instance> records{recorded};

    for (const std::vector<Instance>* store : {&records, static_cast<const std::vector<Instance>*>(nullptr)}) {
        SCOPED_TRACE(store ? "store read whole" : "no store read");
        fs::remove_all(dirs.instances);
        testing::write_file(in("Recorded") / mark, "");
        testing::write_file(in("Recorded") / "mods" / "a.jar", "a");
        testing::write_file(in("Unrecorded") / mark, "");
        testing::write_file(in("Unrecorded") / "mods" / "b.jar", "b");
        testing::write_file(in("Players") / "mods" / "c.jar", "c");
        testing::write_file(in(".remove~partial-Ab12Cd") / "saves" / "w" / "level.dat", "w");
        testing::write_file(in(".create~partial-Ef34Gh") / mark, "");
        testing::write_file(home.path() / "outside" / mark, "");
        fs::remove_all(in("Link"));
        fs::create_directory_symlink(home.path() / "outside", in("Link"));  // a link is never entered
        auto held = WorkFolder::create(dirs.instances, kRemovalWorkPrefix);
        ASSERT_TRUE(held) << held.error();

        tidy_instances_folder(dirs, store);
        EXPECT_EQ(testing::read_file(in("Recorded") / "mods" / "a.jar"), "a");
        EXPECT_FALSE(fs::exists(in("Recorded") / mark));
        EXPECT_EQ(fs::exists(in("Unrecorded")), store == nullptr);
        EXPECT_EQ(fs::exists(in(".remove~partial-Ab12Cd")), store == nullptr);
        EXPECT_EQ(fs::exists(in(".create~partial-Ef34Gh")), store == nullptr);
        if (!store) {
            EXPECT_EQ(testing::read_file(in("Unrecorded") / "mods" / "b.jar"), "b");
            EXPECT_FALSE(fs::exists(in("Unrecorded") / mark));
        }
        EXPECT_EQ(testing::read_file(in("Players") / "mods" / "c.jar"), "c");
        EXPECT_TRUE(fs::is_directory(held->path()));
        EXPECT_TRUE(fs::is_symlink(in("Link")));
        EXPECT_TRUE(fs::exists(home.path() / "outside" / mark));
    }
}

// A new folder keeps its mark until its record is saved; a failed save takes it away again, but never a
// folder without the mark.
TEST_F(InstanceDirs, ANewFolderIsMarkedUntilItsRecordIsSaved) {
    namespace fs = std::filesystem;
    const std::string mark(kUnrecordedMark);
    auto saved = unique("Saved");
    EXPECT_TRUE(fs::exists(dirs.instances / saved / mark));
    settle_new_instance_folder(dirs, saved, true);
    EXPECT_TRUE(fs::is_directory(dirs.instances / saved));
    EXPECT_FALSE(fs::exists(dirs.instances / saved / mark));

    auto failed = unique("Failed");
    settle_new_instance_folder(dirs, failed, false);
    EXPECT_FALSE(fs::exists(dirs.instances / failed));
    settle_new_instance_folder(dirs, saved, false);  // no mark: the player's now
    EXPECT_TRUE(fs::is_directory(dirs.instances / saved));
}

}  // namespace
}  // namespace vorn
