#include "lib/safe_path.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(SafeJoin, JoinsPlainRelativePathsOnEitherSeparator) {
    const std::filesystem::path base = "/data/inst";
    EXPECT_EQ(safe_join(base, "mods/a.jar"), base / "mods" / "a.jar");
    EXPECT_EQ(safe_join(base, "config\\sub\\b.toml"), base / "config" / "sub" / "b.toml");
    EXPECT_EQ(safe_join(base, ".hidden/x..y"), base / ".hidden" / "x..y");
    EXPECT_EQ(safe_join(base, "console.txt"), base / "console.txt");
    EXPECT_EQ(safe_join(base, "com10"), base / "com10");
    EXPECT_EQ(safe_join(base, "caf\xC3\xA9 pack"), base / "caf\xC3\xA9 pack");
}

TEST(SafeJoin, RefusesEveryUnsafeForm) {
    const std::string with_nul("a\0b", 3);
    for (std::string_view bad : std::initializer_list<std::string_view>{"", "/etc/passwd", "\\windows", "\\\\host\\share", "C:\\x", "c:x", "a/../../b", "..", ".", "./a", "a/.",
          "a//b", "a/", "x:y", std::string_view(with_nul), "a\nb", "a\x7f", "con", "CON.txt", "nul", "aux.tar.gz",
          "Lpt1", "com9.log", "mods/PRN", "con /x"}) {
        EXPECT_FALSE(safe_join("/data/inst", bad).has_value()) << "accepted: " << bad;
    }
}

TEST(SafeJoin, LastComponentSplitsOnBothSeparators) {
    EXPECT_EQ(last_path_component("a/b\\c.jar"), "c.jar");
    EXPECT_EQ(last_path_component("c.jar"), "c.jar");
    EXPECT_EQ(last_path_component("a/"), "");
}

}  // namespace
}  // namespace vorn
