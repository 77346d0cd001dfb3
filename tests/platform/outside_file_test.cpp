/*
 * Tests the bounded readers and copy_found_file on real files under a TempHome. read_outside_file
 * returns the whole content or an error that names only the file's base name.
 * read_outside_file_tail keeps the last bytes and reports through its bool whether any were
 * dropped. Both readers refuse pipes, device links and folders with the same message.
 * copy_found_file takes a path and an lstat record taken earlier, copies only what still matches
 * that record, answers whole, resized or gone, and refuses a file that was replaced.
 */
#include "platform/outside_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

using testing::TempHome;

TEST(OutsideFile, ReadsRegularFilesWithinTheBound) {
    TempHome home;
    auto file = home.path() / "a.txt";
    testing::write_file(file, "0123456789");

    // The bound is inclusive: ten bytes pass a bound of 10.
    auto whole = read_outside_file(file, 10);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(*whole, "0123456789");

    // One byte over the bound refuses the whole file rather than cutting it, and the message
    // carries the base name, not the TempHome path.
    auto big = read_outside_file(file, 9);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), "a.txt is larger than 9 bytes");

    // cut starts true, so the next check proves the call clears it when nothing was dropped.
    bool cut = true;
    auto small = read_outside_file_tail(file, 64, cut);
    ASSERT_TRUE(small) << small.error();
    EXPECT_EQ(*small, "0123456789");
    EXPECT_FALSE(cut);
    // A bound of 4 keeps the last four of ten bytes, 6789, and sets cut.
    auto tail = read_outside_file_tail(file, 4, cut);
    ASSERT_TRUE(tail) << tail.error();
    EXPECT_EQ(*tail, "6789");
    EXPECT_TRUE(cut);

    // A link to a regular file is read unless links are refused.
    std::filesystem::create_symlink(file, home.path() / "link.txt");
    EXPECT_TRUE(read_outside_file(home.path() / "link.txt", 10));
    // OutsideLinks::refuse turns the same link into a failure; the default follows it to the
    // regular file.
    EXPECT_FALSE(read_outside_file(home.path() / "link.txt", 10, OutsideLinks::refuse));
}

TEST(OutsideFile, RefusesPipesDevicesAndFoldersAtOnce) {
    TempHome home;
    // The names carry ordinary extensions, so the refusal has to go by the file's type, not its
    // name.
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
        // Both readers run inside answers_within, whose result must be true for every case, so
        // neither may wait on the pipe or the endless device.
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
    // A missing path fails at open with the system's own text, without the file name that the type
    // refusals carry.
    auto missing = OutsideFile::open(home.path() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

// A file a walk found is copied as it was found: up to the size it had then (a file that grows meanwhile is
// cut there; one that changed size either way is told apart from a whole copy), and only while it is still
// that regular file. A file gone since is nothing to copy.
TEST(OutsideFile, AFoundFileIsCopiedAsItWasFound) {
    TempHome home;
    const auto dir = home.path();
    // lstat describes a link at the path as itself, so the record holds what was at the name, not
    // what it leads to.
    auto found_now = [](const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info;
    };
    struct Sized {
        const char* found;
        const char* now;
        FoundFileCopy outcome;
        const char* copy;
    };
    // A file of the same size is copied whole. A grown file is copied only up to its ten found
    // bytes. A shrunk file yields its four remaining bytes. Both size changes report resized.
    const Sized sized[] = {
        {"0123456789", "0123456789", FoundFileCopy::whole, "0123456789"},
        {"0123456789", "0123456789 and much more written since", FoundFileCopy::resized, "0123456789"},
        {"0123456789", "0123", FoundFileCopy::resized, "0123"},
    };
    for (const auto& c : sized) {
        testing::write_file(dir / "sized.log", c.found);
        const auto found = found_now(dir / "sized.log");
        testing::write_file(dir / "sized.log", c.now);  // the same file, rewritten in place
        auto copied = copy_found_file(dir / "sized.log", found, dir / "copy.log");
        ASSERT_TRUE(copied) << copied.error();
        EXPECT_EQ(*copied, c.outcome) << c.now;
        EXPECT_EQ(testing::read_file(dir / "copy.log"), c.copy);
    }

    // Replaced by another file, by a pipe, or by a link to an endless device: refused at once.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> replace;
        std::string message;
    };
    // Each replacement happens after the record is taken, so the path no longer names the found
    // file when copy_found_file runs.
    const Case cases[] = {
        {"other.jar",
         [&](const std::filesystem::path& path) {
             testing::write_file(dir / "new.jar", "new");  // made while the old one lives: another inode
             std::filesystem::rename(dir / "new.jar", path);
         },
         "other.jar changed while it was being read"},
        {"pipe.jar",
         [](const std::filesystem::path& path) {
             std::filesystem::remove(path);
             testing::make_fifo(path);
         },
         "pipe.jar is not a regular file"},
        {"zero.jar",
         [](const std::filesystem::path& path) {
             // The expected text is the system's message about symbolic links, not the "is not a
             // regular file" refusal that the pipe gets.
             std::filesystem::remove(path);
             testing::link_to_zero_device(path);
         },
         "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        const auto path = dir / c.name;
        testing::write_file(path, "old");
        const auto found = found_now(path);
        c.replace(path);
        // As with the reads above, every refusal must come back through answers_within.
        bool answered = testing::answers_within(
            [&] {
                auto refused = copy_found_file(path, found, dir / "target");
                ASSERT_FALSE(refused) << c.name;
                EXPECT_EQ(refused.error(), c.message);
            },
            {path});
        EXPECT_TRUE(answered) << c.name;
    }

    testing::write_file(dir / "gone.jar", "x");
    const auto gone = found_now(dir / "gone.jar");
    std::filesystem::remove(dir / "gone.jar");
    // A path removed after its lstat is success with FoundFileCopy::gone, not an error.
    auto nothing = copy_found_file(dir / "gone.jar", gone, dir / "target");
    ASSERT_TRUE(nothing) << nothing.error();
    EXPECT_EQ(*nothing, FoundFileCopy::gone);
}

}  // namespace
}  // namespace vorn
