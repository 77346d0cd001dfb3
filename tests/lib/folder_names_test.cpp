/*
 * Checks the naming and listing helpers: turning a display name into a folder name, sorting lists
 * by lower-cased names, full Unicode lower-casing and trimming, and keeping only JSON strings.
 * names_after_sort drives the generic sort over a small record.
 */
#include "lib/folder_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/list_orders.h"
#include "lib/text_case.h"

namespace vorn {
namespace {

TEST(SanitizeFolderName, Table) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Each character outside the allowed set becomes one low line. Leading and trailing spaces go
    // first, then trailing dots, so 'Mods .' loses its dot but keeps the space and '. .' ends as
    // '. '. Leading dots stay, and backslashes become low lines, so '..\..\evil' cannot climb out.
    for (const auto& c : std::vector<Case>{
             {"My Pack: 1.20", "My Pack_ 1.20"},
             {"a/b\\c", "a_b_c"},
             {"\xC3\x9C" "ber Welt", "_ber Welt"},  // one low line per character, not per byte
             {"  Survival  ", "Survival"},
             {"Mods...", "Mods"},
             {"Mods .", "Mods "},  // spaces are trimmed before the dots, not after
             {"Mods. ", "Mods"},
             {".minecraft", ".minecraft"},
             {"...", ""},
             {"", ""},
             {"   ", ""},
             {" ... ", ""},
             {". .", ". "},
             {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "___"},  // three emoji
             {"tab\there", "tab_here"},
             {"..\\..\\evil", ".._.._evil"},
         }) {
        EXPECT_EQ(sanitize_folder_name(c.in), c.out) << "input: " << c.in;
    }
}

struct Named {
    std::string name;
    int listed;
};

std::vector<std::string> names_after_sort(std::vector<std::string> names) {
    std::vector<Named> items;
    for (std::size_t i = 0; i < names.size(); ++i) items.push_back({names[i], static_cast<int>(i)});
    // Sorted through a key accessor that returns each item's name.
    sort_by_lowered_key(items, [](const Named& n) -> const std::string& { return n.name; });
    std::vector<std::string> out;
    for (auto& item : items) out.push_back(item.name);
    return out;
}

TEST(ListOrders, LoweredNamesAscendingAndStable) {
    EXPECT_EQ(names_after_sort({"beta", "Alpha", "alpha2"}), (std::vector<std::string>{"Alpha", "alpha2", "beta"}));
    // Names that are equal once lower-cased keep their input order either way round, which shows
    // the sort is stable.
    EXPECT_EQ(names_after_sort({"b", "B"}), (std::vector<std::string>{"b", "B"}));
    EXPECT_EQ(names_after_sort({"B", "b"}), (std::vector<std::string>{"B", "b"}));
    // Compared as code points after lower-casing: z (U+007A) before á (U+00E1).
    EXPECT_EQ(names_after_sort({"\xC3\x81" "bc", "Zed"}), (std::vector<std::string>{"Zed", "\xC3\x81" "bc"}));
    // A name that is a prefix of another sorts first.
    EXPECT_EQ(names_after_sort({"abc", "ab"}), (std::vector<std::string>{"ab", "abc"}));
}

TEST(ListOrders, NamedOrders) {
    std::vector<InstanceFile> files;
    for (const char* name : {"beta", "Alpha", "alpha2"}) files.push_back(InstanceFile{std::string(name) + ".jar", name, true, 1, "mod"});
    sort_content_files(files);
    EXPECT_EQ(files[0].display_name, "Alpha");
    EXPECT_EQ(files[2].display_name, "beta");

    std::vector<WorldInfo> worlds{{"\xC3\x81" "bc", "a", "", 0}, {"Zed", "z", "", 0}};
    sort_worlds(worlds);
    EXPECT_EQ(worlds[0].name, "Zed");

    // The expected order is /b (21), /c (17, true), /a (17), /d (8): higher majors come first, and
    // among the 17s the entry whose flag is true comes first.
    std::vector<JavaRuntimeInfo> runtimes{
        {"/a", 17, "17", false}, {"/b", 21, "21", false}, {"/c", 17, "17", true}, {"/d", 8, "8", false}};
    sort_java_runtimes(runtimes);
    std::vector<std::string> order;
    for (const auto& r : runtimes) order.push_back(r.path);
    EXPECT_EQ(order, (std::vector<std::string>{"/b", "/c", "/a", "/d"}));
}

TEST(TextCase, FullUnicodeLowerCasing) {
    EXPECT_EQ(unicode_lower("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");  // ΟΔΟΣ -> οδος
    EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87");  // İ -> i + combining dot (full mapping)
    // Trimming removes Unicode whitespace at both ends, not only ASCII spaces, tabs and newlines.
    EXPECT_EQ(trim_unicode_whitespace("\xE3\x80\x80 \tSteve\xC2\xA0\n"), "Steve");
}

TEST(JsonStringOrNone, OnlyStrings) {
    std::vector<std::string> kept;
    for (const auto& element : nlohmann::json::parse(R"(["fabric", 3, null, "quilt", {"a":1}])")) {
        // Numbers, null and objects yield nothing and are skipped; strings keep their order.
        if (auto text = json_string_or_none(element)) kept.push_back(*text);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"fabric", "quilt"}));
}

}  // namespace
}  // namespace vorn
