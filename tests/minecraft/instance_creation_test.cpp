// Instance creation end to end through the harness, and its memory-first save in process.
#include <regex>
#include <set>

#include "lib/app_state.h"
#include "minecraft/instance_harness.h"
#include "model/time_text.h"
#include "net/digest.h"
#include "support/core_fixture.h"
#include "support/fake_services.h"
#include "visuals/embedded_visuals_jar.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Fixture for the end-to-end cases; call, run, value, error_of, create, instances_dir and
// stored_instances all come from InstanceHarness.
class CreateInstance : public testing::InstanceHarness {};

// Builds the create_instance arguments: a Fabric 1.21.11 input with an empty loaderVersion, and
// extra overwriting or adding keys through update. A key set to null stays as an explicit null,
// which the optional-field test relies on; an extra that is not an object is ignored.
json input(const std::string& name, json extra = json::object()) {
    json in = {{"name", name}, {"mcVersion", "1.21.11"}, {"loader", "fabric"}, {"loaderVersion", ""}};
    if (extra.is_object()) in.update(extra);
    return {{"input", in}};
}

TEST_F(CreateInstance, FieldsFolderNamesAndSubfolders) {
    struct Case {
        std::string name;
        json extra;
        std::string expected_name, folder;
    };
    const std::vector<Case> cases = {
        {"  Survival  ", {{"loaderVersion", "0.20.1"}}, "Survival", "Survival"},
        {"Mods: 1.21!", {}, "Mods: 1.21!", "Mods_ 1.21_"},
        {"\xe3\x80\x80" "Caf\xc3\xa9\xc2\xa0", {}, "Caf\xc3\xa9", "Caf_"},
        {"...", {}, "...", "instance"},
    };
    std::vector<std::string> lines;
    // Request ids start at 1, so the answer to cases[i] is later read back as value(r, i + 1).
    for (std::size_t i = 0; i < cases.size(); ++i)
        lines.push_back(call(static_cast<int>(i) + 1, "create_instance", input(cases[i].name, cases[i].extra)));
    // All four creations go through a single run, so their ids and folders must not collide with
    // one another.
    auto r = run(lines);

    std::set<std::string> ids;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto v = value(r, static_cast<int>(i) + 1);
        const auto& c = cases[i];
        EXPECT_EQ(v["name"], c.expected_name);
        EXPECT_EQ(v["folderName"], c.folder);
        const std::string id = v["id"].get<std::string>();
        // regex_match must match the whole id: "inst-", eight hex digits, a dash, then exactly one
        // hex digit.
        EXPECT_TRUE(std::regex_match(id, std::regex("inst-[0-9a-f]{8}-[0-9a-f]"))) << id;
        ids.insert(id);
        EXPECT_TRUE(parse_rfc3339(v["createdAt"].get<std::string>()).has_value()) << v["createdAt"];
        for (const char* sub : {"mods", "resourcepacks", "shaderpacks", "config", "saves", "logs"})
            EXPECT_TRUE(fs::is_directory(instances_dir() / c.folder / sub)) << c.folder << "/" << sub;
    }
    // Four distinct ids in the set for four cases means no two creations shared an id.
    EXPECT_EQ(ids.size(), cases.size());

    // The record answered is the record stored, in full and in field order.
    auto first = value(r, 1);
    // Compared as raw text rather than JSON so that field order counts too; id and createdAt are
    // spliced in with dump(), which keeps their quotes. The defaults checked here include ramMb
    // 4096, icon "vorn" and source "custom".
    EXPECT_EQ(r.answer_text(1),
              R"({"id":1,"ok":true,"value":{"id":)" + first["id"].dump() +
                  R"(,"name":"Survival","folderName":"Survival","mcVersion":"1.21.11","loader":"fabric",)"
                  R"("loaderVersion":"0.20.1","source":"custom","sourceId":"","icon":"vorn","summary":"","ramMb":4096,)"
                  R"("jvmPreset":"velgar","resolution":"1920x1080","javaPath":"","accountId":"","prepared":false,)"
                  R"("vornVisuals":false,"playtimeMinutes":0,"lastPlayed":"","createdAt":)" +
                  first["createdAt"].dump() + "}}");
    auto stored = stored_instances();
    // Four created records plus the default record, which the check below expects at index 0.
    ASSERT_EQ(stored.size(), 1 + cases.size());
    EXPECT_EQ(stored[0]["id"], "vorn-default");
    bool found = false;
    // Whole-record equality: any field that differs between the answer and the store fails the
    // test.
    for (const auto& s : stored) found = found || s == first;
    EXPECT_TRUE(found);

    // The same name again: the same display name, the next free folder.
    auto again = create("Survival");
    EXPECT_EQ(again["name"], "Survival");
    // The "Survival" folder already exists from the first case, so this creation takes the "-2"
    // suffix.
    EXPECT_EQ(again["folderName"], "Survival-2");
}

TEST_F(CreateInstance, OptionalFieldsAndTheCompanionFlag) {
    test::FakeServices modrinth;  // knows no route: Fabric API cannot be had
    auto r = run({
        call(1, "create_instance", input("a", {{"ramMb", 0}, {"icon", ""}, {"summary", "s"}, {"vornVisuals", true}})),
        call(2, "create_instance", input("b", {{"ramMb", nullptr}, {"icon", nullptr}, {"vornVisuals", nullptr}})),
        call(3, "create_instance", input("c", {{"loader", "quilt"}, {"vornVisuals", true}})),
        call(4, "create_instance", input("d", {{"loader", "Fabric"}, {"vornVisuals", true}})),
        call(5, "create_instance", input("e", {{"mcVersion", "1.20.1"}, {"vornVisuals", true}})),
        call(6, "create_instance", input("f", {{"mcVersion", "26.1"}, {"vornVisuals", true}})),
        call(7, "create_instance", input(" \t ")),
        call(8, "create_instance", {{"input", {{"name", "x"}}}}),
    }, {{"VORN_MODRINTH_URL", modrinth.url()}});
    auto a = value(r, 1);
    // An explicit 0 and an empty icon are kept as given; only the null values in call 2 fall back
    // to the defaults 4096 and "vorn".
    EXPECT_EQ(a["ramMb"], 0);
    EXPECT_EQ(a["icon"], "");
    EXPECT_EQ(a["summary"], "s");
    // The companion mod cannot be installed: creation still succeeds and the record keeps asking for it.
    EXPECT_EQ(a["vornVisuals"], true);
    EXPECT_FALSE(fs::exists(instances_dir() / "a" / "mods" / "VornVisuals-1.21.11.jar"));

    auto b = value(r, 2);
    EXPECT_EQ(b["ramMb"], 4096);
    EXPECT_EQ(b["icon"], "vorn");
    EXPECT_EQ(b["summary"], "");
    EXPECT_EQ(b["vornVisuals"], false);

    // Calls 3 to 5 each get the flag cleared for a different reason: a quilt loader, "Fabric" with
    // a capital letter (the check is case-sensitive even though the loader text is stored as
    // given), and version 1.20.1.
    EXPECT_EQ(value(r, 3)["vornVisuals"], false);
    EXPECT_EQ(value(r, 4)["vornVisuals"], false);
    EXPECT_EQ(value(r, 4)["loader"], "Fabric");
    EXPECT_EQ(value(r, 5)["vornVisuals"], false);
    EXPECT_EQ(value(r, 6)["vornVisuals"], true);

    // A name made only of whitespace is trimmed to empty and then refused.
    EXPECT_EQ(error_of(r, 7), "Instance name cannot be empty.");
    // rfind with position 0 returning 0 is a starts-with check; any detail after the prefix is not
    // checked.
    EXPECT_EQ(error_of(r, 8).rfind("invalid args `input` for command `create_instance`", 0), 0u);
    // Neither refused call made a folder or a record.
    std::set<std::string> folders;
    for (const auto& e : fs::directory_iterator(instances_dir())) folders.insert(e.path().filename().string());
    // Only the six accepted names have folders, so calls 7 and 8 left nothing on disk.
    EXPECT_EQ(folders, (std::set<std::string>{"a", "b", "c", "d", "e", "f"}));
    // Seven records: the default plus the six accepted creations.
    EXPECT_EQ(stored_instances().size(), 7u);
    EXPECT_EQ(modrinth.count("/v2/project/P7dR8mSH/version"), 2u);  // "a" and "f" asked, on this machine
}

TEST_F(CreateInstance, TheCompanionModComesWithFabricApi) {
    test::FakeServices modrinth;
    const std::string api = "fabric api";
    // The served jar bytes are the same string whose sha1 goes into the version list below, so the
    // file's listed hash matches what is downloaded.
    modrinth.on("GET", "/files/api.jar", test::FakeResponse::bytes(api));
    const json versions = {{{"files",
                             {{{"primary", true},
                               {"filename", "fabric-api-0.141.0+26.1.jar"},
                               {"url", modrinth.url("/files/api.jar")},
                               {"hashes", {{"sha1", digest_hex(DigestKind::Sha1, api)}}}}}}}};
    modrinth.on("GET", "/v2/project/P7dR8mSH/version", test::FakeResponse::json(versions.dump()));
    auto r = run({call(1, "create_instance", input("Visuals", {{"mcVersion", "26.1"}, {"vornVisuals", true}}))},
                 {{"VORN_MODRINTH_URL", modrinth.url()}});

    auto v = value(r, 1);
    EXPECT_EQ(v["vornVisuals"], true);
    EXPECT_EQ(v["loader"], "fabric");
    EXPECT_EQ(stored_instances().back(), v);
    const fs::path mods = instances_dir() / "Visuals" / "mods";
    // For version 26.1 the companion jar takes the "26.x" name, and its bytes must equal the jar
    // embedded in the program.
    EXPECT_EQ(testing::read_file(mods / "VornVisuals-26.x.jar"), std::string(embedded_visuals_jar()));
    EXPECT_EQ(testing::read_file(mods / "fabric-api-0.141.0+26.1.jar"), api);
    EXPECT_EQ(std::distance(fs::directory_iterator(mods), fs::directory_iterator()), 2);  // nothing else
    ASSERT_EQ(modrinth.requests_to("/v2/project/P7dR8mSH/version").size(), 1u);
    // The query carries the loader and game version as URL-encoded JSON arrays, fabric and 26.1.
    EXPECT_EQ(modrinth.requests_to("/v2/project/P7dR8mSH/version")[0].query,
              "loaders=%5B%22fabric%22%5D&game_versions=%5B%2226.1%22%5D");
}

TEST_F(CreateInstance, SimultaneousCreationsOfOneNameGetTheirOwnFolders) {
    std::vector<std::string> lines;
    // Five creations of one name within a single run; each must claim the next free suffix.
    for (int i = 1; i <= 5; ++i) lines.push_back(call(i, "create_instance", input("Same")));
    auto r = run(lines);
    std::set<std::string> folders, ids;
    for (int i = 1; i <= 5; ++i) {
        auto v = value(r, i);
        folders.insert(v["folderName"].get<std::string>());
        ids.insert(v["id"].get<std::string>());
    }
    EXPECT_EQ(folders, (std::set<std::string>{"Same", "Same-2", "Same-3", "Same-4", "Same-5"}));
    EXPECT_EQ(ids.size(), 5u);
    // The default record plus the five new ones.
    EXPECT_EQ(stored_instances().size(), 6u);
}

// A creation whose save fails has made nothing: no record that a later save would store after all, and no
// folder.
TEST(CreateInstanceSave, AFailedSaveAnswersItsTextAndLeavesNothing) {
    // Works on CoreFixture directly, without the harness process; call returns a reply carrying ok
    // and body.
    testing::CoreFixture f;
    fs::remove(f.root() / "instances.json");
    // A directory in place of instances.json makes the save fail; the reply body below is the
    // error text that failure produced.
    fs::create_directory(f.root() / "instances.json");
    auto reply = f.call("create_instance", input("Lost").dump());
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "Is a directory");
    // Only the default record remains in memory, so the failed record was not kept around for a
    // later save to write.
    EXPECT_EQ(f.state().instances.lock()->size(), 1u);
    EXPECT_FALSE(fs::exists(f.root() / "instances" / "Lost"));

    // Once the directory is gone, the next save succeeds; exactly two stored records (the default
    // and "Next") show that "Lost" was never written.
    fs::remove(f.root() / "instances.json");
    ASSERT_TRUE(f.call("create_instance", input("Next").dump()).ok);
    auto stored = json::parse(testing::read_file(f.root() / "instances.json"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]["name"], "Next");
}

}  // namespace
}  // namespace vorn
