/*
 * Tests reading the remote update manifest from JSON: the defaults an empty document gets, errors
 * that name the path of the bad field, launcher assets given either as an object or as a
 * five-element array, and a repeated mods key keeping its last entry. It also reads the local
 * visuals state and checks its pretty-printed form.
 */
#include "model/update_feed.h"

#include <gtest/gtest.h>

#include "model/json_io.h"
#include "model/record_test_util.h"
#include "model/visuals_state.h"

namespace vorn {
namespace {

using testing::expect_reads;

TEST(UpdateFeed, EmptyObjectOrArrayIsAValidFeed) {
    // An empty array is read as a feed too, and whitespace around an empty object is allowed.
    for (const char* text : {"{}", "[]", "\n{ }\n"}) {
        auto feed = read_json_text<RemoteUpdateManifest>(text);
        ASSERT_TRUE(feed.ok()) << text;
        EXPECT_EQ(feed->schema_version, 1u);
        EXPECT_EQ(feed->channel, "stable");
        // With no "mandatory" field the feed counts as mandatory.
        EXPECT_TRUE(feed->mandatory);
        EXPECT_EQ(feed->updated_at, "");
        EXPECT_TRUE(feed->release_notes.empty());
        EXPECT_FALSE(feed->launcher.has_value());
        EXPECT_TRUE(feed->mods.empty());
    }
}

TEST(UpdateFeed, Reading) {
    const std::string launcher = R"("launcher":{"version":"1.2.0","sha256":"ab"})";
    // Each pair holds an input and its expected error text, where nullptr means the text must read
    // without error. Unknown keys are ignored, a null "launcher" reads as absent while a null list
    // or size is an error, and "sizeBytes" must be a plain unsigned integer that fits in 64 bits:
    // -1, 1.5, 2e3 and 2^64 are refused and 2^64-1 is accepted.
    expect_reads<RemoteUpdateManifest>({
        {R"({"schemaVersion":7,"channel":"beta"})", nullptr},
        {"", "parse error"},
        {"{} x", "parse error"},
        {R"({"launcher":null})", nullptr},
        {R"({"mods":null})", "mods: invalid type: null"},
        {R"({"releaseNotes":null})", "releaseNotes: invalid type: null"},
        {R"({"launcher":{"version":"1","sha256":"x","sizeBytes":null}})",
         "launcher.sizeBytes: invalid type: null"},
        {"{" + launcher + "}", nullptr},
        {R"({"launcher":{"version":"1.2.0"}})", "launcher: missing field `sha256`"},
        {R"({"launcher":{"sha256":"ab"}})", "launcher: missing field `version`"},
        {R"({"mods":{"1.21.11":{"version":"1","sha256":"x"}}})",
         "mods[\"1.21.11\"]: missing field `fileName`"},
        {R"({"launcher":{"version":"1","sha256":"x","sizeBytes":-1}})", "invalid value"},
        {R"({"launcher":{"version":"1","sha256":"x","sizeBytes":1.5}})", "invalid type"},
        {R"({"launcher":{"version":"1","sha256":"x","sizeBytes":2e3}})", "invalid type"},
        {R"({"launcher":{"version":"1","sha256":"x","sizeBytes":18446744073709551616}})", "invalid type"},
        {R"({"launcher":{"version":"1","sha256":"x","sizeBytes":18446744073709551615}})", nullptr},
        {R"({"launcher":["1.2.0"]})",
         "launcher: invalid length 3, expected struct RemoteLauncherAsset with 5 elements"},
        {R"({"mandatory":false,"mandatory":false})", "duplicate field `mandatory`"},
        {"\xEF\xBB\xBF{}", "byte-order mark"},
    });
    EXPECT_FALSE(read_json_text<RemoteUpdateManifest>(R"({"mandatory":false})")->mandatory);
    // Field names match case-sensitively, so "Mandatory" is an unknown key that is ignored, and
    // the default of true stands.
    EXPECT_TRUE(read_json_text<RemoteUpdateManifest>(R"({"Mandatory":false})")->mandatory);

    auto full = read_json_text<RemoteUpdateManifest>(R"({"launcher":{"version":"1.2.0","sha256":"ab"}})");
    ASSERT_TRUE(full.ok());
    // Only version and sha256 are required; the omitted string is empty, the list is empty and the
    // size is 0.
    EXPECT_EQ(*full->launcher, (RemoteLauncherAsset{"1.2.0", "", {}, "ab", 0}));
    // The array form fills the asset's fields by position, in the same order the struct is built
    // with below.
    auto array = read_json_text<RemoteUpdateManifest>(R"({"launcher":["1.2.0","u",["p1","p2"],"ab",10]})");
    ASSERT_TRUE(array.ok());
    EXPECT_EQ(*array->launcher, (RemoteLauncherAsset{"1.2.0", "u", {"p1", "p2"}, "ab", 10}));
}

TEST(UpdateFeed, ALaterModEntryOfTheSameLineWins) {
    // The key "1.21.11" appears twice. The map keeps the second entry (version "2", "b.jar") and
    // "26.x" stays, so two entries remain, whereas a repeated struct field such as "mandatory" is
    // an error.
    auto feed = read_json_text<RemoteUpdateManifest>(
        R"({"mods":{"1.21.11":{"version":"1","fileName":"a.jar","sha256":"x"},)"
        R"("26.x":{"version":"9","fileName":"c.jar","sha256":"z"},)"
        R"("1.21.11":{"version":"2","fileName":"b.jar","sha256":"y"}}})");
    ASSERT_TRUE(feed.ok()) << feed.error();
    ASSERT_EQ(feed->mods.size(), 2u);
    EXPECT_EQ(feed->mods.at("1.21.11"), (RemoteModAsset{"2", "b.jar", "", {}, "y", 0}));
}

TEST(VisualsState, ReadingAndWriting) {
    EXPECT_TRUE(read_json_text<LocalVisualsState>("{}")->mods.empty());
    // An installed-mod record needs only its version; the other two strings default to empty.
    auto only_version = read_json_text<LocalVisualsState>(R"({"mods":{"1.21.11":{"version":"1.0"}}})");
    ASSERT_TRUE(only_version.ok());
    EXPECT_EQ(only_version->mods.at("1.21.11"), (InstalledModRecord{"1.0", "", ""}));
    auto no_version = read_json_text<LocalVisualsState>(R"({"mods":{"1.21.11":{"sha256":"x"}}})");
    ASSERT_FALSE(no_version.ok());
    EXPECT_EQ(no_version.error(), "mods[\"1.21.11\"]: missing field `version`");

    // Pretty output indents by two spaces and writes an empty map as "{}".
    EXPECT_EQ(to_pretty_json(LocalVisualsState{}), "{\n  \"mods\": {}\n}");
    LocalVisualsState state;
    state.mods["1.21.11"] = {"1.0", "ab", "2026-03-01T12:00:00+00:00"};
    EXPECT_EQ(to_pretty_json(state), R"({
  "mods": {
    "1.21.11": {
      "version": "1.0",
      "sha256": "ab",
      "updatedAt": "2026-03-01T12:00:00+00:00"
    }
  }
})");
    // Writing the state and reading it back gives an equal state.
    EXPECT_EQ(*read_json_text<LocalVisualsState>(to_pretty_json(state)), state);
}

}  // namespace
}  // namespace vorn
