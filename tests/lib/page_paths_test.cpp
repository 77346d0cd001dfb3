/*
 * Checks read_page_path, which turns typed or chosen text into a path under a PagePath rule or
 * returns a refusal sentence naming the field. Also checks page_path_for_message, which renders a
 * path inside those sentences. Each case pairs a text with the exact refusal expected, so any
 * change of wording fails the test.
 */
#include "lib/page_paths.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace std::string_literals;

TEST(PagePaths, EachRuleRefusesWhatItMustInThePlayersWords) {
    struct Case {
        std::string text;
        PagePath rule;
        std::string refusal;  // empty: accepted as it is
    };
    // The strings ending in s are std::string literals, so an embedded NUL stays part of the text
    // instead of ending it.
    const std::vector<Case> cases = {
        {"/home/p/pack.mrpack", PagePath::chosen, ""},
        {"/home/p/notes.txt\0.mrpack"s, PagePath::chosen,
         "The path of the export file holds a NUL character, which no file name can hold: /home/p/notes.txt\\0.mrpack"},
        {"rel.mrpack", PagePath::chosen, "The path of the export file must be a full path starting with \"/\": rel.mrpack"},
        {"adir/", PagePath::chosen, "The path of the export file must be a full path starting with \"/\": adir/"},
        {"~/x.mrpack", PagePath::chosen, "The path of the export file must be a full path starting with \"/\": ~/x.mrpack"},
        {"", PagePath::chosen, "No export file was chosen."},
        {"\0"s, PagePath::chosen, "The path of the export file holds a NUL character, which no file name can hold: \\0"},
        // A typed path may be a bare name found on the search path, or empty for the automatic choice.
        {"java", PagePath::typed, ""},
        {"", PagePath::typed, ""},
        {"/usr/bin/java\0 -evil"s, PagePath::typed,
         "The path of the export file holds a NUL character, which no file name can hold: /usr/bin/java\\0 -evil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The field name "export file" is the one every refusal quotes back.
        auto read = read_page_path("export file", c.text, c.rule);
        if (c.refusal.empty()) {
            ASSERT_TRUE(read) << read.error();
            // An accepted text comes back byte for byte, so acceptance never rewrites the path.
            EXPECT_EQ(read->native(), c.text);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), c.refusal);
        }
    }
}

TEST(PagePaths, AQuotedPathIsTextAndStaysShort) {
    // The byte that is not UTF-8 is replaced and the NUL is shown as a backslash and a zero, so
    // the message stays valid text.
    EXPECT_EQ(page_path_for_message("/a/\xff\0b"s), "/a/\xef\xbf\xbd\\0b");
    const std::string huge = "/" + std::string(5000, 'x');
    // 5001 bytes go in and fewer than 600 come out, so a long path is shortened rather than quoted
    // whole.
    EXPECT_LT(page_path_for_message(huge).size(), 600u);
}

}  // namespace
}  // namespace vorn
