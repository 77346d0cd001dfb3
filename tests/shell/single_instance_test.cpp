#include "shell/core/single_instance.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// One id per data folder, however its path is spelt, and always a valid application id.
TEST(LauncherApplicationId, OnePerDataFolderHoweverItIsNamed) {
    testing::TempHome home;
    const fs::path root = home.data_root();
    fs::create_directories(root);
    fs::create_directory_symlink(home.data_home(), home.path() / "linked");
    const std::string id = launcher_application_id("com.vorn.launcher", root);
    EXPECT_TRUE(std::regex_match(id, std::regex(R"(com\.vorn\.launcher\.d[0-9a-f]{16})"))) << id;
    EXPECT_EQ(launcher_application_id("com.vorn.launcher", home.data_home() / "." / "Vorn"), id);
    EXPECT_EQ(launcher_application_id("com.vorn.launcher", home.path() / "linked" / "Vorn"), id);
    EXPECT_NE(launcher_application_id("com.vorn.launcher", home.path() / "other" / "Vorn"), id);
}

}  // namespace
}  // namespace vorn
