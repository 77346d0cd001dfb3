/*
 * Checks safe_join, which joins a relative name under a base folder or refuses it, and
 * last_path_component. By default both "/" and "\\" separate parts. With PathSeparators::local,
 * only "/" splits and "\\" stays inside a name.
 */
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
    // com10 passes while com9.log is refused, so the reserved-name check does not match on prefix
    // alone.
    EXPECT_EQ(safe_join(base, "com10"), base / "com10");
    EXPECT_EQ(safe_join(base, "caf\xC3\xA9 pack"), base / "caf\xC3\xA9 pack");
}

TEST(SafeJoin, RefusesEveryUnsafeForm) {
    const std::string with_nul("a\0b", 3);
    // The refused forms cover absolute, drive and share paths, empty, "." and ".." parts, doubled
    // or trailing separators, control bytes, a colon anywhere, and device names with or without
    // extensions or deeper in the path.
    for (std::string_view bad : std::initializer_list<std::string_view>{"", "/etc/passwd", "\\windows", "\\\\host\\share", "C:\\x", "c:x", "a/../../b", "..", ".", "./a", "a/.",
          "a//b", "a/", "x:y", std::string_view(with_nul), "a\nb", "a\x7f", "con", "CON.txt", "nul", "aux.tar.gz",
          "Lpt1", "com9.log", "mods/PRN", "con /x"}) {
        EXPECT_FALSE(safe_join("/data/inst", bad).has_value()) << "accepted: " << bad;
    }
}

// Names on this system: "\\" is part of a name, and everything else refused stays refused.
TEST(SafeJoin, LocalNamesSplitAtSlashOnly) {
    const std::filesystem::path base = "/data/inst";
    const auto local = PathSeparators::local;
    EXPECT_EQ(safe_join(base, "saves/My\\World", local), base / "saves" / "My\\World");
    EXPECT_EQ(safe_join(base, "saves\\New World", local), base / "saves\\New World");
    // Under local separators "..\\x" is one ordinary name, not a step to the parent, so it is
    // joined.
    EXPECT_EQ(safe_join(base, "..\\x", local), base / "..\\x");
    for (std::string_view bad : {"saves/../../x", "/tmp/abs", "C:\\Windows", "saves//x", "saves/con", "", "a/"})
        EXPECT_FALSE(safe_join(base, bad, local).has_value()) << "accepted: " << bad;
}

TEST(SafeJoin, LastComponent) {
    EXPECT_EQ(last_path_component("a/b\\c.jar"), "c.jar");
    EXPECT_EQ(last_path_component("a/b\\c.jar", PathSeparators::local), "b\\c.jar");
    EXPECT_EQ(last_path_component("c.jar"), "c.jar");
    // A trailing separator leaves an empty last part rather than the part before it.
    EXPECT_EQ(last_path_component("a/"), "");
    EXPECT_EQ(last_path_component("a/", PathSeparators::local), "");
}

}  // namespace
}  // namespace vorn
