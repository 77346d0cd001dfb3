// Putting a finished file in place: only a missing or regular target is replaced, never through a link.
#include "platform/regular_file_replace.h"

#include <gtest/gtest.h>

#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Each case puts something different at the target, then replaces it with a freshly written temp
// file.
TEST(RegularFileReplace, OnlyAMissingOrRegularTargetIsReplaced) {
    testing::TempHome home;
    const fs::path folder = home.path() / "out";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // what is at the target when the file takes its place
        bool replaced;
    };
    // Only a missing target and a regular file are replaced. A pipe, a folder and links (to a real
    // file or to nothing) are refused.
    const std::vector<Case> cases = {
        {"missing", [](const fs::path&) {}, true},
        {"regular", [](const fs::path& at) { write_file(at, "old"); }, true},
        {"pipe", [](const fs::path& at) { testing::make_fifo(at); }, false},
        {"folder", [](const fs::path& at) { fs::create_directories(at); }, false},
        {"link to a file", [&](const fs::path& at) { fs::create_symlink(folder / "elsewhere", at); }, false},
        {"dangling link", [&](const fs::path& at) { fs::create_symlink(folder / "nothing", at); }, false},
    };
    // The link case points at a real file, so the final check can prove the file behind the link
    // was never written.
    write_file(folder / "elsewhere", "not to be replaced");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder / c.name;
        const fs::path temp = folder / (std::string(".temp-") + c.name);
        c.make(target);
        // symlink_status records the target's type without following a link, so a refused case can
        // prove the target is unchanged.
        const auto type = fs::symlink_status(target).type();
        write_file(temp, "new");
        // The third argument is the name used in the error, for example "shown pipe is not a
        // regular file".
        auto status = replace_regular_file(temp, target, "shown " + std::string(c.name));
        if (c.replaced) {
            ASSERT_TRUE(status) << status.error();
            EXPECT_EQ(read_file(target), "new");
            // After success the temp name is gone; symlink_status checks this so that a leftover
            // link would also count.
            EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
        } else {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error(), "shown " + std::string(c.name) + " is not a regular file");
            // On refusal nothing moves: the target keeps its type and the temp keeps its content.
            EXPECT_EQ(fs::symlink_status(target).type(), type);
            EXPECT_EQ(read_file(temp), "new");
        }
    }
    EXPECT_EQ(read_file(folder / "elsewhere"), "not to be replaced");
}

}  // namespace
}  // namespace vorn
