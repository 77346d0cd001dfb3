// The reading and writing rules, on small records made for the test; the real records have their own tests.
#include "model/json_io.h"

#include <gtest/gtest.h>

#include "model/record_test_util.h"

namespace vorn {
namespace {

// A two-field record with no defaults. Sample holds it both as an optional and as map values, to
// test nested reading.
struct Part {
    std::string id;
    bool active = false;
    bool operator==(const Part&) const = default;
};

// Two required members and six defaulted ones. The initial values here are what absent keys and
// short arrays leave in place.
struct Sample {
    std::string id;
    std::string name;
    std::uint32_t ram = 4096;
    std::uint64_t size = 0;
    bool on = true;
    std::vector<std::string> tags;
    std::optional<Part> part;  // defaulted to none, null allowed
    std::map<std::string, Part> parts;
    bool operator==(const Sample&) const = default;
};

// Only name is required; ram and flag test optional fields, which read null as none.
struct Input {
    std::string name;
    std::optional<std::uint32_t> ram;
    std::optional<bool> flag;
    bool operator==(const Input&) const = default;
};

}  // namespace

// Each specialization gives json_io the record's name, used in messages such as "expected struct
// Part", and its fields in order. That order sets the key order when writing and the element
// positions in array form.
template <>
struct JsonRecord<Part> {
    static constexpr std::string_view name = "Part";
    static constexpr auto fields =
        std::make_tuple(required_field("id", &Part::id), required_field("active", &Part::active));
};

// Required fields come first, so the array form may stop after the second element and leave the
// defaulted tail.
template <>
struct JsonRecord<Sample> {
    static constexpr std::string_view name = "Sample";
    static constexpr auto fields =
        std::make_tuple(required_field("id", &Sample::id), required_field("name", &Sample::name),
                        defaulted_field("ram", &Sample::ram), defaulted_field("size", &Sample::size),
                        defaulted_field("on", &Sample::on), defaulted_field("tags", &Sample::tags),
                        defaulted_field("part", &Sample::part), defaulted_field("parts", &Sample::parts));
};

// Unlike the defaulted fields in Sample, these optional fields accept null, and in array form they
// still count toward the length that must be reached.
template <>
struct JsonRecord<Input> {
    static constexpr std::string_view name = "Input";
    static constexpr auto fields =
        std::make_tuple(required_field("name", &Input::name), optional_field("ram", &Input::ram),
                        optional_field("flag", &Input::flag));
};

namespace {

// Every table in this file reads into Sample, so this wrapper fixes the type once.
void check_cases(const std::vector<testing::ReadCase>& cases) {
    testing::expect_reads<Sample>(cases);
}

TEST(JsonRead, ObjectFormDefaultsAndFaults) {
    // Unknown keys are skipped, including near spellings of real ones such as "Ram" or "ram_mb",
    // while a repeated known key fails. Null is refused for every field except part. Nested faults
    // carry their path, such as tags[1] or parts["k"].id.
    check_cases({
        {R"({"id":"a","name":"b"})", nullptr},
        {R"({"name":"b","id":"a","unknown":[1,{"x":[null]}],"Ram":"x","ram_mb":true})", nullptr},
        {R"({"id":"a"})", "missing field `name`"},
        {R"({})", "missing field `id`"},  // the first absent one in declared order
        {R"({"id":"a","name":"b","name":"b"})", "duplicate field `name`"},
        {R"({"id":"a","name":"b","x":1,"x":2})", nullptr},  // unknown keys may repeat
        {R"({"id":null,"name":"b"})", "id: invalid type: null, expected a string"},
        {R"({"id":"a","name":"b","on":null})", "on: invalid type: null, expected a boolean"},
        {R"({"id":"a","name":"b","on":1})", "on: invalid type: integer `1`, expected a boolean"},
        {R"({"id":"a","name":"b","on":"true"})", "on: invalid type: a string, expected a boolean"},
        {R"({"id":"a","name":"b","tags":"x"})", "tags: invalid type: a string, expected an array"},
        {R"({"id":"a","name":"b","tags":{"0":"x"}})", "tags: invalid type: an object, expected an array"},
        {R"({"id":"a","name":"b","tags":["x",2]})", "tags[1]: invalid type: integer `2`, expected a string"},
        {R"({"id":"a","name":"b","tags":null})", "tags: invalid type: null"},
        {R"({"id":"a","name":"b","part":null})", nullptr},
        {R"({"id":"a","name":"b","part":{"id":"p"}})", "part: missing field `active`"},
        {R"({"id":"a","name":"b","parts":null})", "parts: invalid type: null, expected an object"},
        {R"({"id":"a","name":"b","parts":[]})", "parts: invalid type: an array, expected an object"},
        {R"({"id":"a","name":"b","parts":{"k":{"id":1,"active":true}}})", "parts[\"k\"].id: invalid type"},
        {R"("text")", "invalid type: a string, expected struct Sample"},
        {R"(7)", "invalid type: integer `7`, expected struct Sample"},
        {R"(true)", "invalid type: boolean `true`, expected struct Sample"},
        {R"(null)", "invalid type: null, expected struct Sample"},
    });
}

TEST(JsonRead, Numbers) {
    // Numbers must be JSON integers within the member's range. 4096.0 and 4e3 fail as types even
    // though their value fits, while -1 and 4294967296 fail as values. For size, a number beyond
    // the 64-bit range is reported as a type fault, and a leading zero is refused by the parser
    // itself.
    check_cases({
        {R"({"id":"a","name":"b","ram":0})", nullptr},
        {R"({"id":"a","name":"b","ram":4294967295})", nullptr},
        {R"({"id":"a","name":"b","ram":4294967296})",
         "ram: invalid value: integer `4294967296`, expected an unsigned 32-bit integer"},
        {R"({"id":"a","name":"b","ram":-1})", "ram: invalid value: integer `-1`"},
        {R"({"id":"a","name":"b","ram":4096.0})", "ram: invalid type: number `4096.0`"},
        {R"({"id":"a","name":"b","ram":4e3})", "ram: invalid type: number `4e3`"},
        {R"({"id":"a","name":"b","ram":"4096"})", "ram: invalid type: a string"},
        {R"({"id":"a","name":"b","ram":null})", "ram: invalid type: null"},
        {R"({"id":"a","name":"b","size":18446744073709551615})", nullptr},
        {R"({"id":"a","name":"b","size":18446744073709551616})",
         "size: invalid type: number `18446744073709551616`, expected an unsigned 64-bit integer"},
        {R"({"id":"a","name":"b","size":-9223372036854775809})", "size: invalid"},
        {R"({"id":"a","name":"b","size":1.5})", "size: invalid type"},
        {R"({"id":"a","name":"b","size":01})", "parse error"},
    });
    // Both limits read back exactly, with no narrowing or rounding.
    auto limits =
        read_json_text<Sample>(R"({"id":"a","name":"b","ram":4294967295,"size":18446744073709551615})");
    ASSERT_TRUE(limits.ok());
    EXPECT_EQ(limits->ram, 4294967295u);
    EXPECT_EQ(limits->size, 18446744073709551615u);
}

TEST(JsonRead, ArrayFormLengths) {
    // The array form needs at least the two required elements and at most all eight, and missing
    // trailing elements take their defaults. Nested records may also be arrays under their own
    // length rule. Null at a defaulted position is refused, as in the object form.
    check_cases({
        {R"(["a","b"])", nullptr},
        {R"(["a","b",1,2,false,["t"],{"id":"p","active":true},{}])", nullptr},
        {R"(["a"])", "invalid length 1, expected struct Sample with 8 elements"},
        {R"([])", "invalid length 0, expected struct Sample with 8 elements"},
        {R"(["a","b",1,2,false,[],null,{},9])",
         "more than 8 elements, expected struct Sample with 8 elements"},
        {R"(["a","b",null])", "ram: invalid type: null"},
        {R"(["a","b",1,2,false,[],["p"]])", "part: invalid length 1, expected struct Part with 2 elements"},
    });
    // A full array maps each position to the field in declared order, nested records and map
    // values included.
    auto full = read_json_text<Sample>(R"(["a","b",1,2,false,["t"],["p",true],{"k":["q",false]}])");
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->part, (Part{"p", true}));
    EXPECT_EQ(full->parts.at("k"), (Part{"q", false}));
    auto defaults = read_json_text<Sample>(R"(["a","b"])");
    ASSERT_TRUE(defaults.ok());
    Sample expected;
    expected.id = "a";
    expected.name = "b";
    EXPECT_EQ(*defaults, expected);
}

TEST(JsonRead, OptionalFieldsDifferBetweenForms) {
    // In object form, a null optional reads as none just like an absent one.
    auto object = read_json_text<Input>(R"({"name":"n","ram":null})");
    ASSERT_TRUE(object.ok());
    EXPECT_EQ(*object, (Input{"n", std::nullopt, std::nullopt}));
    // The array form must reach every optional field, null standing for none.
    auto short_array = read_json_text<Input>(R"(["n"])");
    ASSERT_FALSE(short_array.ok());
    EXPECT_EQ(short_array.error(), "invalid length 1, expected struct Input with 3 elements");
    auto array = read_json_text<Input>(R"(["n",null,true])");
    ASSERT_TRUE(array.ok());
    EXPECT_EQ(*array, (Input{"n", std::nullopt, true}));
}

TEST(JsonRead, MapKeepsTheLaterOfTwoEqualNames) {
    // Within a map, a repeated name is not a fault; the later entry replaces the earlier one.
    auto read = read_json_text<Sample>(
        R"({"id":"a","name":"b","parts":{"k":{"id":"first","active":false},"k":{"id":"second","active":true}}})");
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->parts.size(), 1u);
    EXPECT_EQ(read->parts.at("k"), (Part{"second", true}));
}

TEST(JsonRead, DocumentText) {
    // A leading byte-order mark is refused with its own message rather than a generic parse error.
    const char* bom = "\xEF\xBB\xBF{\"id\":\"a\",\"name\":\"b\"}";
    // Whitespace around the document is allowed. Trailing text, a second document, empty input, a
    // trailing comma, an unclosed value and bytes that are not UTF-8 all fail as parse errors.
    check_cases({
        {" \t\r\n{\"id\":\"a\",\"name\":\"b\"} \n", nullptr},
        {bom, "byte-order mark"},
        {R"({"id":"a","name":"b"} x)", "parse error"},
        {R"({"id":"a","name":"b"}{})", "parse error"},
        {"", "parse error"},
        {R"({"id":"a","name":"b")", "parse error"},
        {R"({"id":"a","name":"b",})", "parse error"},
        {"{\"id\":\"a\",\"name\":\"\xff\"}", "parse error"},  // not UTF-8
        {R"({"id":"a","name":"b","x":[1,2)", "parse error"},
        {R"({"id":"\u00e9\"\\","name":"\ud83d\ude00"})", nullptr},
    });
    auto read = read_json_text<Sample>(R"({"id":"\u00e9\"\\","name":"\ud83d\ude00","RAM":1})");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->id, "\xC3\xA9\"\\");
    EXPECT_EQ(read->name, "\xF0\x9F\x98\x80");
}

TEST(JsonRead, FaultInAListElementRejectsTheWholeList) {
    // Errors from list elements start with the index. Map keys are quoted in the path, so a key
    // containing a dot stays one step.
    auto list = read_json_text<std::vector<Sample>>(R"([{"id":"a","name":"b"},{"id":"c"}])");
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error(), "[1]: missing field `name`");
    auto nested =
        read_json_text<std::vector<Sample>>(R"([{"id":"a","name":"b","parts":{"x.y":{"id":"p"}}}])");
    ASSERT_FALSE(nested.ok());
    EXPECT_EQ(nested.error(), "[0].parts[\"x.y\"]: missing field `active`");
}

// read_json_value applies the same checks to an already parsed value. A double built in C++ as
// 4096.0 is refused just like the text 4096.0.
TEST(JsonRead, FromParsedValueFollowsTheSameRules) {
    using nlohmann::json;
    EXPECT_TRUE(read_json_value<Sample>(json{{"id", "a"}, {"name", "b"}, {"ram", 0}}).ok());
    EXPECT_TRUE(read_json_value<Sample>(json::array({"a", "b", 7})).ok());
    struct {
        json value;
        const char* error;
    } cases[] = {
        {json{{"id", "a"}}, "missing field `name`"},
        {json{{"id", "a"}, {"name", "b"}, {"ram", 4096.0}}, "ram: invalid type: number `4096.0`"},
        {json{{"id", "a"}, {"name", "b"}, {"ram", -1}}, "ram: invalid value: integer `-1`"},
        {json{{"id", "a"}, {"name", "b"}, {"ram", 4294967296ull}}, "ram: invalid value"},
        {json{{"id", "a"}, {"name", "b"}, {"on", nullptr}}, "on: invalid type: null"},
        {json::array({"a"}), "invalid length 1, expected struct Sample with 8 elements"},
        {json("x"), "expected struct Sample"},
        {json(), "invalid type: null, expected struct Sample"},
    };
    // Only part of each error is matched, so the checks do not depend on the full wording.
    for (const auto& c : cases) {
        auto read = read_json_value<Sample>(c.value);
        ASSERT_FALSE(read.ok()) << c.value.dump();
        EXPECT_NE(read.error().find(c.error), std::string::npos) << c.value.dump() << " -> " << read.error();
    }
}

TEST(JsonRead, CommandArguments) {
    // read_json_arg reads one key of an argument object under the same type rules. A plain type
    // refuses null and reports an absent key. An optional type maps both null and absence to none
    // but still refuses a value of the wrong type, such as 17 for a bool.
    const auto args = nlohmann::json::parse(R"({"major":17,"name":null,"paths":["a"],"bad":17.5,"neg":-17})");
    EXPECT_EQ(*read_json_arg<std::uint32_t>(args, "major"), 17u);
    EXPECT_FALSE(read_json_arg<std::uint32_t>(args, "bad").ok());
    EXPECT_FALSE(read_json_arg<std::uint32_t>(args, "neg").ok());
    EXPECT_EQ(*read_json_arg<std::vector<std::string>>(args, "paths"), std::vector<std::string>{"a"});
    EXPECT_FALSE(read_json_arg<std::string>(args, "name").ok());
    EXPECT_EQ(read_json_arg<std::string>(args, "absent").error(), "missing required key absent");
    EXPECT_EQ(*read_json_arg<std::optional<std::string>>(args, "name"), std::nullopt);
    EXPECT_EQ(*read_json_arg<std::optional<std::string>>(args, "absent"), std::nullopt);
    EXPECT_FALSE(read_json_arg<std::optional<bool>>(args, "major").ok());
}

TEST(JsonParseStrict, RefusesWhatThePlainParserLetsThrough) {
    // parse_json_strict yields the same value as nlohmann's parser for plain input. It refuses
    // duplicate keys at any depth, a byte-order mark and trailing text.
    EXPECT_TRUE(parse_json_strict(R"({"a":{"b":[1,-2,2.5,"x",null,true]}})").ok());
    EXPECT_EQ(*parse_json_strict(R"({"a":{"b":[1,-2,2.5]}})"),
              nlohmann::json::parse(R"({"a":{"b":[1,-2,2.5]}})"));
    EXPECT_NE(parse_json_strict(R"({"a":1,"a":2})").error().find("duplicate key `a`"), std::string::npos);
    EXPECT_FALSE(parse_json_strict(R"([{"x":{"a":1,"a":1}}])").ok());
    EXPECT_FALSE(parse_json_strict("\xEF\xBB\xBF{}").ok());
    EXPECT_FALSE(parse_json_strict("{} {}").ok());
    // 100000 nested arrays must parse, so depth alone does not make the strict parser fail.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    EXPECT_TRUE(parse_json_strict(deep).ok());
}

TEST(JsonWrite, CompactAndPrettyLayouts) {
    Sample s;
    s.id = "a";
    s.name = "b";
    s.tags = {"x", "y"};
    s.parts["k"] = Part{"p", true};
    // The compact form has no whitespace, writes keys in declared order and writes an absent
    // optional as null.
    EXPECT_EQ(to_compact_json(s),
              R"({"id":"a","name":"b","ram":4096,"size":0,"on":true,"tags":["x","y"],"part":null,)"
              R"("parts":{"k":{"id":"p","active":true}}})");
    // The pretty form indents by two spaces, puts ": " after keys and places each element on its
    // own line.
    EXPECT_EQ(to_pretty_json(s),
              "{\n"
              "  \"id\": \"a\",\n"
              "  \"name\": \"b\",\n"
              "  \"ram\": 4096,\n"
              "  \"size\": 0,\n"
              "  \"on\": true,\n"
              "  \"tags\": [\n"
              "    \"x\",\n"
              "    \"y\"\n"
              "  ],\n"
              "  \"part\": null,\n"
              "  \"parts\": {\n"
              "    \"k\": {\n"
              "      \"id\": \"p\",\n"
              "      \"active\": true\n"
              "    }\n"
              "  }\n"
              "}");
    Sample empty;
    // Empty containers stay on one line as [] and {}, both at the top level and inside a record.
    EXPECT_EQ(to_pretty_json(std::vector<Sample>{}), "[]");
    EXPECT_NE(to_pretty_json(empty).find("\"tags\": [],\n"), std::string::npos);
    EXPECT_NE(to_pretty_json(empty).find("\"parts\": {}\n}"), std::string::npos);
}

TEST(JsonWrite, StringEscapes) {
    Part p{"q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\xC3\xA9\xF0\x9F\x98\x80", false};
    const std::string text = to_compact_json(p);
    EXPECT_EQ(text,
              "{\"id\":\"q\\\"b\\\\s/"
              "\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xC3\xA9\xF0\x9F\x98\x80\",\"active\":false}");
    auto back = read_json_text<Part>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, p);
    // Bytes that are not UTF-8 are replaced, so what is written always reads back.
    Part bad{
        "a\xff"
        "b\xC3",
        true};
    // Each invalid byte, the lone 0xff and the truncated lead byte at the end, becomes one
    // replacement character.
    EXPECT_EQ(to_compact_json(bad),
              "{\"id\":\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\",\"active\":true}");
    EXPECT_TRUE(read_json_text<Part>(to_compact_json(bad)).ok());
}

TEST(JsonWrite, RoundTripsAtTheLimits) {
    // Combines the largest integers, an empty list entry, an empty nested record and an empty map
    // key. Both layouts must read back equal.
    Sample s{"a", "b", 4294967295u, 18446744073709551615ull, false, {""}, Part{"", false}, {{"", Part{}}}};
    EXPECT_NE(to_compact_json(s).find("\"ram\":4294967295,\"size\":18446744073709551615"), std::string::npos);
    for (auto layout : {JsonLayout::compact, JsonLayout::pretty}) {
        std::string text;
        append_json(text, s, layout);
        auto back = read_json_text<Sample>(text);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, s);
    }
}

TEST(JsonWrite, GenericValuesWriteKeysInAscendingByteOrder) {
    nlohmann::json value = {{"b", 1}, {"a", {{"z", true}, {"\xC3\xA9", nullptr}, {"B", -2}}}, {"A", 2.5}};
    // Untyped values are written with object keys sorted by their bytes, so uppercase ASCII
    // precedes lowercase and multi-byte UTF-8 comes last. The pretty form matches dump(2).
    EXPECT_EQ(to_compact_json(value), "{\"A\":2.5,\"a\":{\"B\":-2,\"z\":true,\"\xC3\xA9\":null},\"b\":1}");
    EXPECT_EQ(to_pretty_json(value), value.dump(2));
}

}  // namespace
}  // namespace vorn
