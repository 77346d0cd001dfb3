// Saved servers end to end through the harness, and a failed save in process.
#include <regex>

#include "lib/app_state.h"
#include "minecraft/instance_harness.h"
#include "model/json_io.h"
#include "support/core_fixture.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// add builds the text of one add_server call; stored_servers reads back what was saved, so answers
// can be compared with the file on disk.
class ServerCommands : public testing::InstanceHarness {
protected:
    static std::string add(int id, const std::string& name, const std::string& address, const std::string& description) {
        return call(id, "add_server", {{"name", name}, {"address", address}, {"description", description}});
    }
    json stored_servers() const {
        return json::parse(testing::read_file(home.data_root() / "servers.json"));
    }
};

TEST_F(ServerCommands, AddingTrimsRefusesBlanksAndAllowsTheSameServerTwice) {
    // The answer shows the padding around name and address trimmed away, a blank description
    // stored as "", and the Custom tag added.
    auto first = run({add(1, "\xe3\x80\x80 Lobby \xc2\xa0", "\t play.example.net:25565 ", "  ")});
    auto list = value(first, 1);
    ASSERT_EQ(list.size(), 4u);  // after the three default servers
    const auto& added = list[3];
    // Ids are "srv-" followed by eight lowercase hex digits.
    EXPECT_TRUE(std::regex_match(added["id"].get<std::string>(), std::regex("srv-[0-9a-f]{8}"))) << added;
    // The entry in its record form and key order, at the end of the list.
    EXPECT_TRUE(first.answer_text(1).ends_with(
        R"({"id":)" + added["id"].dump() +
        R"(,"name":"Lobby","address":"play.example.net:25565","description":"","tags":["Custom"]}]})"))
        << first.answer_text(1);
    // The saved file equals the answered list, so each add is written through.
    EXPECT_EQ(stored_servers(), list);

    // This run starts from the file the first run saved. An exact duplicate is accepted under a
    // new id; an address of only whitespace or an empty name gets the required-fields message;
    // leaving out description fails argument checking before the command runs.
    auto second = run({add(1, "Lobby", "play.example.net:25565", "again"), add(2, "Lobby", " \t", "x"),
                       add(3, "", "play.example.net", "x"), call(4, "add_server", {{"name", "Lobby"}, {"address", "a"}})});
    auto twice = value(second, 1);
    ASSERT_EQ(twice.size(), 5u);
    EXPECT_EQ(twice[4]["address"], "play.example.net:25565");
    EXPECT_NE(twice[4]["id"], twice[3]["id"]);
    EXPECT_EQ(error_of(second, 2), "Server name and address are required.");
    EXPECT_EQ(error_of(second, 3), "Server name and address are required.");
    EXPECT_EQ(error_of(second, 4).rfind("invalid args `description` for command `add_server`", 0), 0u);
    EXPECT_EQ(stored_servers().size(), 5u);
}

// Removal drops every entry carrying the id, keeps the rest in order, and saves even when nothing
// matched.
TEST_F(ServerCommands, RemovalTakesEveryEntryWithTheIdAndSavesAlways) {
    auto entry = [](const std::string& id, const std::string& name) {
        return json{{"id", id}, {"name", name}, {"address", name + ".net"}, {"description", ""}, {"tags", {"Custom"}}};
    };
    // Edited by hand: two entries share an id; written compactly, so a rewrite shows.
    testing::write_file(home.data_root() / "servers.json",
                        json::array({entry("srv-1", "a"), entry("srv-dup", "b"), entry("srv-2", "c"), entry("srv-dup", "d")})
                            .dump());
    auto r = run({call(1, "remove_server", {{"serverId", "srv-dup"}})});
    auto left = value(r, 1);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]["id"], "srv-1");
    EXPECT_EQ(left[1]["id"], "srv-2");

    testing::write_file(home.data_root() / "servers.json", left.dump());
    auto unknown = run({call(1, "remove_server", {{"serverId", "srv-none"}})});
    EXPECT_EQ(value(unknown, 1), left);
    const auto rewritten = testing::read_file(home.data_root() / "servers.json");
    // The text differs from the compact dump but parses to the same list, which proves the file
    // was rewritten although no entry was removed.
    EXPECT_NE(rewritten, left.dump());
    EXPECT_EQ(json::parse(rewritten), left);
}

// A failed save answers its text and changes nothing: the next save that works stores none of it.
TEST(ServerCommandsSave, AFailedSaveAnswersItsTextAndChangesNothing) {
    testing::CoreFixture f;
    const auto before = clone_server_list(*f.state().servers.lock());
    // Putting a directory where servers.json belongs makes every save fail, and the answer body is
    // the OS error text.
    fs::remove(f.root() / "servers.json");
    fs::create_directory(f.root() / "servers.json");
    auto added = f.call("add_server", R"({"name":"Lost","address":"lost.net","description":""})");
    EXPECT_EQ(added.body, "Is a directory");
    auto removed = f.call("remove_server", R"({"serverId":"srv-hypixel"})");
    EXPECT_EQ(removed.body, "Is a directory");
    // Neither the failed add nor the failed removal touched the in-memory list.
    EXPECT_EQ(to_compact_json(*f.state().servers.lock()), to_compact_json(before));

    // With the directory gone, the next save succeeds and writes exactly the snapshot, so nothing
    // from the failed calls leaked into later saves.
    fs::remove(f.root() / "servers.json");
    ASSERT_TRUE(f.call("remove_server", R"({"serverId":"srv-none"})").ok);
    auto stored = json::parse(testing::read_file(f.root() / "servers.json"));
    EXPECT_EQ(stored, json::parse(to_compact_json(before)));
}

}  // namespace
}  // namespace vorn
