/*
 * Checks how Instance records read from and write to JSON through the shared json_io helpers. The
 * reading tests build text with with(), which adds extra keys after the six required ones. They
 * compare the result with a default-constructed Instance whose required members are set by hand.
 * The writing tests serialize sample_instance() or an empty Instance, match exact golden text, and
 * read it back to prove the round trip. The last tests cover the clone helpers and
 * CreateInstanceInput, whose optional fields behave differently in object and array form.
 */
#include "model/instance.h"

#include <gtest/gtest.h>

#include "model/json_io.h"
#include "model/record_test_util.h"

namespace vorn {
namespace {

using testing::expect_reads;

// These are the six keys an Instance object must carry. loaderVersion is required yet may be the
// empty string, so every other key is left to its default.
const std::string kRequired =
    R"("id":"inst-0123456789","name":"Survival","folderName":"Survival","mcVersion":"1.21.11","loader":"fabric","loaderVersion":"")";

// An empty extra yields just the required object. Otherwise the extra text follows a comma, so
// with(R"("ramMb":0)") gives {…,"loaderVersion":"","ramMb":0}. The extra text may also repeat a
// required key to test duplicates.
std::string with(const std::string& extra) {
    return "{" + kRequired + (extra.empty() ? "" : "," + extra) + "}";
}

TEST(InstanceRecord, ObjectWithOnlyRequiredFieldsTakesTheDefaults) {
    auto read = read_json_text<Instance>(with(""));
    ASSERT_TRUE(read.ok()) << read.error();
    Instance expected;
    expected.id = "inst-0123456789";
    expected.name = expected.folder_name = "Survival";
    expected.mc_version = "1.21.11";
    expected.loader = "fabric";
    // Equality with a default Instance shows that every absent key took the member's default. The
    // checks below pin those defaults to fixed values, so a changed default is caught even when
    // both sides agree.
    EXPECT_EQ(*read, expected);
    EXPECT_EQ(read->ram_mb, 4096u);
    EXPECT_EQ(read->jvm_preset, "velgar");
    EXPECT_EQ(read->resolution, "1920x1080");
    EXPECT_FALSE(read->prepared);
    EXPECT_FALSE(read->vorn_visuals);
}

TEST(InstanceRecord, ReadingFaults) {
    // ramMb is an unsigned 32-bit integer: 0 and 4294967295 read, -1 and 4294967296 fail as
    // values, and null, strings and 4096.0 fail as types. Defaulted keys refuse null, and prepared
    // takes only true or false. Keys that differ only in case or spelling are skipped as unknown.
    // The array form needs between the 6 required elements and all 20.
    expect_reads<Instance>({
        {R"({"id":"a","name":"b","folderName":"c","mcVersion":"d","loader":"e"})",
         "missing field `loaderVersion`"},
        {R"({"id":"a","folderName":"c","mcVersion":"d","loaderVersion":""})", "missing field `name`"},
        {with(R"("ramMb":0)"), nullptr},
        {with(R"("ramMb":4294967295)"), nullptr},
        {with(R"("ramMb":null)"), "ramMb: invalid type: null"},
        {with(R"("ramMb":"4096")"), "ramMb: invalid type: a string"},
        {with(R"("ramMb":4096.0)"), "ramMb: invalid type"},
        {with(R"("ramMb":-1)"), "ramMb: invalid value"},
        {with(R"("ramMb":4294967296)"), "ramMb: invalid value"},
        {with(R"("prepared":"true")"), "prepared: invalid type"},
        {with(R"("prepared":1)"), "prepared: invalid type"},
        {with(R"("prepared":null)"), "prepared: invalid type"},
        {with(R"("source":null)"), "source: invalid type: null, expected a string"},
        {with(R"("playtimeMinutes":18446744073709551615)"), nullptr},
        {with(R"("name":"Survival")"), "duplicate field `name`"},
        {with(R"("RamMb":"x","ram_mb":[1,{"a":null}],"extra":{"nested":[[],{}]})"), nullptr},
        {R"(["a","b","c","d","e",""])", nullptr},
        {R"(["a","b","c","d","e"])", "invalid length 5, expected struct Instance with 20 elements"},
        {R"(["a","b","c","d","e","",null])", "source: invalid type: null"},
        {R"(["a","b","c","d","e","","","","","",1,"","","","",false,false,0,"","",""])",
         "expected struct Instance with 20 elements"},
        {R"("inst")", "invalid type: a string, expected struct Instance"},
        {R"(1)", "expected struct Instance"},
        {R"(false)", "expected struct Instance"},
        {R"(null)", "invalid type: null, expected struct Instance"},
    });
    // "RamMb" and "ram_mb" are not the ramMb key, so both are ignored and the default 4096 stays.
    auto skipped = read_json_text<Instance>(with(R"("RamMb":1,"ram_mb":2)"));
    ASSERT_TRUE(skipped.ok());
    EXPECT_EQ(skipped->ram_mb, 4096u);
}

TEST(InstanceRecord, ArrayFormWithSixElementsTakesEveryDefault) {
    // Six elements fill exactly the required members in declared order, and the 14 trailing fields
    // take their defaults.
    auto read = read_json_text<Instance>(R"(["a","b","c","d","e",""])");
    ASSERT_TRUE(read.ok());
    Instance expected;
    expected.id = "a";
    expected.name = "b";
    expected.folder_name = "c";
    expected.mc_version = "d";
    expected.loader = "e";
    EXPECT_EQ(*read, expected);
}

TEST(InstanceRecord, AFaultyElementRejectsTheWholeStoreFile) {
    // A list is read all or nothing. Element 1 lacks name, so the whole list fails, and the error
    // is prefixed with that element's index.
    auto read = read_json_text<std::vector<Instance>>("[" + with("") + R"(,{"id":"x"}])");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), "[1]: missing field `name`");
}

// Fills values that stress writing: a quoted name, a summary with a tab, a backslash and non-ASCII
// text, and the largest 64-bit playtime.
Instance sample_instance() {
    Instance i;
    i.id = "vorn-default";
    i.name = "Vorn \"Default\"";
    i.folder_name = "Vorn Default";
    i.mc_version = "1.21.11";
    i.loader = "fabric";
    i.loader_version = "0.20.1";
    i.source = "custom";
    i.icon = "vorn";
    i.summary = "Tab\there, back\\slash, é";
    i.ram_mb = 4096;
    i.vorn_visuals = true;
    i.playtime_minutes = 18446744073709551615ull;
    i.created_at = "2026-03-01T12:30:05.120+00:00";
    return i;
}

TEST(InstanceRecord, GoldenPrettyStoreFile) {
    // The pretty layout indents by two spaces and writes all 20 keys in declared order, empty
    // texts included. The same text reads back to an equal list.
    const std::string expected = R"([
  {
    "id": "vorn-default",
    "name": "Vorn \"Default\"",
    "folderName": "Vorn Default",
    "mcVersion": "1.21.11",
    "loader": "fabric",
    "loaderVersion": "0.20.1",
    "source": "custom",
    "sourceId": "",
    "icon": "vorn",
    "summary": "Tab\there, back\\slash, é",
    "ramMb": 4096,
    "jvmPreset": "velgar",
    "resolution": "1920x1080",
    "javaPath": "",
    "accountId": "",
    "prepared": false,
    "vornVisuals": true,
    "playtimeMinutes": 18446744073709551615,
    "lastPlayed": "",
    "createdAt": "2026-03-01T12:30:05.120+00:00"
  }
])";
    const std::vector<Instance> list{sample_instance()};
    EXPECT_EQ(to_pretty_json(list), expected);
    auto back = read_json_text<std::vector<Instance>>(expected);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, list);
}

TEST(InstanceRecord, EmptyTextsAreWrittenUnderEveryKey) {
    Instance empty;
    // Clearing the two defaulted texts shows that empty strings are still written under their keys
    // rather than left out. ramMb keeps 4096 because it is not cleared.
    empty.jvm_preset.clear();
    empty.resolution.clear();
    EXPECT_EQ(
        to_compact_json(empty),
        R"({"id":"","name":"","folderName":"","mcVersion":"","loader":"","loaderVersion":"","source":"",)"
        R"("sourceId":"","icon":"","summary":"","ramMb":4096,"jvmPreset":"","resolution":"","javaPath":"",)"
        R"("accountId":"","prepared":false,"vornVisuals":false,"playtimeMinutes":0,"lastPlayed":"","createdAt":""})");
    // Reads through the parsed-value path instead of the text path, so both entry points are
    // checked to accept what is written.
    auto back = read_json_value<Instance>(nlohmann::json::parse(to_compact_json(empty)));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, empty);
}

TEST(InstanceRecord, ClonesAreIndependent) {
    const std::vector<Instance> list{sample_instance(), Instance{}};
    auto copy = clone_instance_list(list);
    EXPECT_EQ(copy, list);
    // Changing the copy must leave the source list unchanged.
    copy[0].name += "!";
    EXPECT_NE(copy[0].name, list[0].name);
    EXPECT_EQ(clone_instance(list[0]), list[0]);
}

// CreateInstanceInput has four required fields and four optional ones. In object form, an absent
// optional and a null one both read as none. In array form, all eight elements must be present
// with null standing for none, so four or nine elements fail.
TEST(CreateInstanceInputRecord, OptionalFieldsInBothForms) {
    const nlohmann::json object = {
        {"name", "n"}, {"mcVersion", "1.21.11"}, {"loader", "vanilla"}, {"loaderVersion", ""}};
    auto plain = read_json_value<CreateInstanceInput>(object);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(*plain, (CreateInstanceInput{"n", "1.21.11", "vanilla", "", {}, {}, {}, {}}));
    nlohmann::json with_null = object;
    with_null["ramMb"] = nullptr;
    EXPECT_EQ(*read_json_value<CreateInstanceInput>(with_null), *plain);
    with_null["ramMb"] = 2048;
    with_null["vornVisuals"] = true;
    auto given = read_json_value<CreateInstanceInput>(with_null);
    ASSERT_TRUE(given.ok());
    EXPECT_EQ(given->ram_mb, 2048u);
    EXPECT_EQ(given->vorn_visuals, true);

    auto four = read_json_value<CreateInstanceInput>(nlohmann::json::array({"n", "1.21.11", "vanilla", ""}));
    ASSERT_FALSE(four.ok());
    EXPECT_EQ(four.error(), "invalid length 4, expected struct CreateInstanceInput with 8 elements");
    auto eight = read_json_value<CreateInstanceInput>(
        nlohmann::json::array({"n", "1.21.11", "vanilla", "", nullptr, nullptr, nullptr, nullptr}));
    ASSERT_TRUE(eight.ok());
    EXPECT_EQ(*eight, *plain);
    EXPECT_FALSE(
        read_json_value<CreateInstanceInput>(
            nlohmann::json::array({"n", "1.21.11", "vanilla", "", nullptr, nullptr, nullptr, nullptr, 1}))
            .ok());
    // With only name given, the error names mcVersion, the first absent key in declared order.
    EXPECT_NE(read_json_value<CreateInstanceInput>(nlohmann::json{{"name", "n"}})
                  .error()
                  .find("missing field `mcVersion`"),
              std::string::npos);
}

}  // namespace
}  // namespace vorn
