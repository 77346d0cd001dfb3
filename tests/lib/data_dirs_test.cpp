/*
 * Checks how the data folder tree is set up from the platform's known folders: a root with four
 * subfolders, with the root held at owner-only permissions even after it was opened up. It also
 * covers the fallback under the home profile when local app data is unknown, the failure when
 * neither is known, and the stop at the first subfolder that cannot be made. The last test covers
 * turning path bytes into text that replaces invalid UTF-8.
 */
#include "lib/data_dirs.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace vorn {
namespace {

using vorn::testing::TempHome;

TEST(DataDirs, CreatesTheFiveFoldersWithAPrivateRoot) {
    TempHome temp;
    auto dirs = init_data_dirs(temp.folders());
    ASSERT_TRUE(dirs) << dirs.error();
    EXPECT_EQ(dirs->root, temp.data_root());
    EXPECT_EQ(dirs->game, temp.data_root() / "game");
    EXPECT_EQ(dirs->instances, temp.data_root() / "instances");
    EXPECT_EQ(dirs->runtimes, temp.data_root() / "runtimes");
    EXPECT_EQ(dirs->backups, temp.data_root() / "backups");
    for (const auto& dir : {dirs->root, dirs->game, dirs->instances, dirs->runtimes, dirs->backups}) {
        EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
    }
    struct stat info {};
    ASSERT_EQ(::stat(dirs->root.c_str(), &info), 0);
    // Only the permission bits are compared; 0700 grants the owner read, write and search and
    // gives group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second start finds everything in place, and tightens a root that was opened up.
    ::chmod(dirs->root.c_str(), 0755);
    ASSERT_TRUE(init_data_dirs(temp.folders()));
    ASSERT_EQ(::stat(dirs->root.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(DataDirs, FallsBackToTheProfileLocalShare) {
    TempHome temp;
    auto folders = temp.folders();
    folders.local_app_data.reset();
    auto dirs = init_data_dirs(folders);
    ASSERT_TRUE(dirs) << dirs.error();
    EXPECT_EQ(dirs->root, temp.home() / ".local" / "share" / "Vorn");

    // With the profile also gone there is no base left, so setup returns an error instead of
    // choosing a folder.
    folders.user_profile.reset();
    auto none = init_data_dirs(folders);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "Unable to determine local app data directory");
}

TEST(DataDirs, StopsAtTheFirstFolderThatCannotBeMade) {
    TempHome temp;
    vorn::testing::write_file(temp.data_root() / "game", "a file where the folder should be");
    auto dirs = init_data_dirs(temp.folders());
    ASSERT_FALSE(dirs);
    EXPECT_EQ(dirs.error(), "Failed creating " + (temp.data_root() / "game").string() + ": File exists");
    // The root is made before game fails. The folders after game in order are never attempted, so
    // none of them exists.
    EXPECT_TRUE(std::filesystem::is_directory(temp.data_root()));
    EXPECT_FALSE(std::filesystem::exists(temp.data_root() / "instances"));
    EXPECT_FALSE(std::filesystem::exists(temp.data_root() / "runtimes"));
    EXPECT_FALSE(std::filesystem::exists(temp.data_root() / "backups"));
}

TEST(DataDirs, PathTextReplacesBytesThatAreNotUtf8) {
    EXPECT_EQ(path_text_lossy("/home/j\xC3\xB6rg/Vorn"), "/home/j\xC3\xB6rg/Vorn");
    EXPECT_EQ(path_text_lossy("/home/j\xF6rg/Vorn"), "/home/j\xEF\xBF\xBDrg/Vorn");
    // One replacement per broken part, not per byte: a cut-off three-byte sequence is one part.
    EXPECT_EQ(path_text_lossy("/home/\xE2\x82/Vorn"), "/home/\xEF\xBF\xBD/Vorn");
    // Unlike the cut-off sequence above, these three bytes each get their own replacement: three
    // bytes in, three replacements out.
    EXPECT_EQ(path_text_lossy("/home/\xED\xA0\x80/Vorn"), "/home/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD/Vorn");
}

}  // namespace
}  // namespace vorn
