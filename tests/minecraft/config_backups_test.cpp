/*
 * Tests backup_configs, which copies an instance's "config" tree and "options.txt" into the
 * backups folder under the sanitised folder name and a local-time stamp. Fixtures pin the zone,
 * the clock and an instance whose folder name needs sanitising, so the stamp folder is known in
 * advance. Helpers build deep trees and limit free descriptors.
 */
#include "minecraft/config_backups.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "support/fake_platform.h"
#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Pins the local time zone (UTC+2, no daylight saving) for one test.
class LocalZone {
public:
    // Saves the current TZ, sets the new one and calls tzset so local time uses it at once. The
    // destructor restores the old value, or unsets TZ if there was none.
    explicit LocalZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~LocalZone() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

class ConfigBackups : public ::testing::Test {
protected:
    testing::TempHome home;
    DataDirs dirs{home.path(), home.path() / "game", home.path() / "instances", home.path() / "runtimes",
                  home.path() / "backups"};
    // POSIX TZ offsets are written with the sign inverted, which is why "XST-2" lies east of UTC.
    LocalZone zone{"XST-2"};
    // 22:41:05 UTC plus two hours passes midnight, so the stamp carries the next day and 004105.
    testing::FixedClock clock{std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours{22} +
                              std::chrono::minutes{41} + std::chrono::seconds{5}};
    Instance instance = [] {
        Instance i;
        i.id = "inst-1";
        // The "!" makes the sanitised folder name, "My Pack_", differ from the stored one.
        i.folder_name = "My Pack!";
        return i;
    }();
    // The instance folder as instance_dir gives it; the backup folder keeps the sanitised name.
    fs::path folder = dirs.instances / "My Pack_";
    fs::path stamp = dirs.backups / "My Pack_" / "20260302-004105";
};

TEST_F(ConfigBackups, CopiesTheConfigTreeAndOptionsIntoALocalTimeStampFolder) {
    write_file(folder / "config" / "a.toml", "a");
    write_file(folder / "config" / "sub" / "deep" / "b.json", "b");
    fs::create_directories(folder / "config" / "empty");
    write_file(home.path() / "outside" / "secret.txt", "not ours");
    // A link inside config points outside the instance, and the copy must not follow it.
    fs::create_directory_symlink(home.path() / "outside", folder / "config" / "linked");
    write_file(folder / "options.txt", "fov:70");
    write_file(folder / "mods" / "x.jar", "not config");

    backup_configs(dirs, instance, clock);

    EXPECT_EQ(read_file(stamp / "config" / "a.toml"), "a");
    EXPECT_EQ(read_file(stamp / "config" / "sub" / "deep" / "b.json"), "b");
    EXPECT_EQ(read_file(stamp / "options.txt"), "fov:70");
    EXPECT_FALSE(fs::exists(stamp / "config" / "linked"));
    // Empty folders and anything outside config and options.txt are not copied.
    EXPECT_FALSE(fs::exists(stamp / "config" / "empty"));
    EXPECT_FALSE(fs::exists(stamp / "mods"));

    // A second launch in the same second writes into the same folder, replacing the files.
    write_file(folder / "options.txt", "fov:90");
    backup_configs(dirs, instance, clock);
    EXPECT_EQ(read_file(stamp / "options.txt"), "fov:90");
    // The backup folder still holds a single stamp folder after the second run.
    EXPECT_EQ(std::distance(fs::directory_iterator(dirs.backups / "My Pack_"), fs::directory_iterator()), 1);
}

TEST_F(ConfigBackups, OnlyWhatExistsIsBackedUpAndNothingElseIsMade) {
    fs::create_directories(folder / "mods");
    // With neither config nor options.txt present, not even the backups folder is created.
    backup_configs(dirs, instance, clock);
    EXPECT_FALSE(fs::exists(dirs.backups));

    write_file(folder / "options.txt", "only options");
    backup_configs(dirs, instance, clock);
    EXPECT_EQ(read_file(stamp / "options.txt"), "only options");
    EXPECT_FALSE(fs::exists(stamp / "config"));
}

// A deep "config" tree is backed up whole, however few descriptors are left.
TEST_F(ConfigBackups, ADeepTreeIsBackedUpWholeWithFewDescriptors) {
    // Deep trees sit at three levels of config, each with files beside it.
    for (const char* sub : {"", "a", "b/c"}) testing::make_files_beside_deep_folder(folder / "config" / sub);
    {
        // Only two descriptors are free during the backup, so a copy that kept one open per folder
        // level would run out. The scope restores the limit afterwards.
        testing::FewFreeDescriptors few(2);
        backup_configs(dirs, instance, clock);
    }
    EXPECT_EQ(testing::regular_files_below(stamp / "config"),
              testing::regular_files_below(folder / "config"));
    // All 33 files arrive, matching the source tree.
    EXPECT_EQ(testing::regular_files_below(stamp / "config").size(), 33u);
}

// A "config" that is a link out of the instance folder is not backed up.
TEST_F(ConfigBackups, AConfigLinkedOutOfTheInstanceIsNotBackedUp) {
    write_file(home.path() / "outside" / "secret.txt", "not ours");
    fs::create_directories(folder);
    // Here config itself is the link out of the instance folder.
    fs::create_directory_symlink(home.path() / "outside", folder / "config");
    backup_configs(dirs, instance, clock);
    EXPECT_FALSE(fs::exists(stamp / "config"));
}

}  // namespace
}  // namespace vorn
