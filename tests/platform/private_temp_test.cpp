/*
 * Checks that each create_private_temp_dir call makes a new directory named with the given prefix
 * and mode 0700.
 */
#include "platform/private_temp.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(PrivateTemp, FreshFolderOnlyWeCanEnter) {
    auto a = create_private_temp_dir("vorn-test-");
    auto b = create_private_temp_dir("vorn-test-");
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(b) << b.error();
    EXPECT_NE(*a, *b);
    // rfind from position 0 returns 0 only when the name starts with the prefix.
    EXPECT_EQ(a->filename().string().rfind("vorn-test-", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(a->c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::filesystem::remove_all(*a);
    std::filesystem::remove_all(*b);
}

}  // namespace
}  // namespace vorn
