#include "platform/process_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Outcome = ProcessLock::Outcome;

// One holder at a time, whatever holds it; the file stays, private; a lock that goes frees the file at once.
TEST(ProcessLock, OneHolderAtATimeUntilItLetsGo) {
    testing::TempHome home;
    const fs::path file = home.path() / "launcher.lock";
    std::optional<ProcessLock> first = ProcessLock::try_take(file);
    EXPECT_EQ(first->outcome(), Outcome::taken);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ProcessLock::try_take(file).outcome(), Outcome::held_elsewhere);
    first.reset();
    EXPECT_EQ(ProcessLock::try_take(file).outcome(), Outcome::taken);
}

// What cannot be locked leaves nobody holding anything: a link at the name is never followed, a missing
// folder cannot hold the file.
TEST(ProcessLock, WhatCannotBeLockedIsUnavailable) {
    testing::TempHome home;
    testing::write_file(home.path() / "elsewhere", "");
    fs::create_symlink(home.path() / "elsewhere", home.path() / "link.lock");
    for (const fs::path& file : {home.path() / "link.lock", home.path() / "missing" / "launcher.lock"}) {
        auto lock = ProcessLock::try_take(file);
        EXPECT_EQ(lock.outcome(), Outcome::unavailable) << file;
        EXPECT_FALSE(lock.problem().empty()) << file;
    }
    EXPECT_EQ(ProcessLock::try_take(home.path() / "elsewhere").outcome(), Outcome::taken);
}

}  // namespace
}  // namespace vorn
