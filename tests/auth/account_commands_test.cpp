/*
 * Drives the offline-account and active-account commands through a started core, by name and with
 * JSON argument text as the page sends them. After each call the tests check three places: the
 * reply body, the JSON stores accounts.json and settings.json under the fixture root, and the
 * lock-guarded account, settings and session data in AppState. core_with writes the stores before
 * the core starts, so each test begins from known files. Several tests put a directory where a
 * store file goes so that its write fails. They then check which changes stay in memory and which
 * reach disk.
 */
#include "auth/account_commands.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "auth/offline_accounts.h"
#include "lib/app_state.h"
#include "support/core_fixture.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using testing::CoreFixture;
using testing::read_file;
using testing::TempHome;
using testing::write_file;

// Expected uuid for the name Player. The rename test below expects this same value after renaming
// that account to lowercase player.
constexpr const char* kPlayerUuid = "b1033201-7292-3cac-9bf0-2059ac139adc";

// One record in the accounts.json layout. The uuid is built as uuid-of-<name>, so records are easy
// to tell apart. refresh defaults to empty, which is what offline records carry.
json stored_account(const std::string& id, const std::string& name, const std::string& type,
                    const std::string& refresh = "") {
    return {{"id", id},
            {"username", name},
            {"uuid", "uuid-of-" + name},
            {"type", type},
            {"refreshEncrypted", refresh}};
}

// A started core whose stores hold these accounts and this active id.
std::unique_ptr<CoreFixture> core_with(const json& accounts, const std::string& active = "") {
    // The callback writes the store files under the home's data root. settings.json is written
    // only when an active id is given, so without one the file does not exist at start, which
    // SetActiveAccount relies on.
    return std::make_unique<CoreFixture>([&](const TempHome& home) {
        write_file(home.data_root() / "accounts.json", accounts.dump(2));
        if (!active.empty())
            write_file(home.data_root() / "settings.json", json{{"activeAccountId", active}}.dump(2));
    });
}

// The arguments object of a call, as the page sends it.
std::string args(const json& members) {
    // dump() with no indent gives compact JSON text, the form the command arguments arrive in.
    return members.dump();
}

json ok_value(const CommandReply& reply) {
    EXPECT_TRUE(reply.ok) << reply.body;
    // A failed reply both fails the test and yields null JSON, so the caller's field reads turn
    // into mismatches instead of parsing the error text.
    return reply.ok ? json::parse(reply.body) : json();
}

json file_json(const fs::path& path) {
    return json::parse(read_file(path));
}

std::string active_in_memory(AppState& state) {
    // Reads the active id under the settings lock, so it reflects the core's memory even when
    // settings.json could not be written.
    return state.settings.lock()->active_account_id;
}

TEST(CreateOffline, TrimsUnicodeSpaceStoresAndActivates) {
    auto f = core_with(json::array({stored_account("ms-0123456789", "Notch", "microsoft", "AAAA")}),
                       "ms-0123456789");
    // Ideographic space and no-break space around the name are trimmed like ordinary spaces.
    auto reply = f->call("create_offline", args({{"username", "\xe3\x80\x80  Steve\xc2\xa0 "}}));
    ASSERT_TRUE(reply.ok) << reply.body;
    // The reply is compact JSON whose fields follow the record order; the id is taken from it to
    // check both stores.
    const std::string id = json::parse(reply.body)["id"];
    EXPECT_EQ(id.rfind("offline-", 0), 0u);
    // The id is the 8-byte prefix offline- plus 8 more characters, 16 bytes in all.
    EXPECT_EQ(id.size(), 16u);
    // Compact JSON in record order, without the token fields.
    EXPECT_EQ(reply.body,
              R"({"id":")" + id + R"(","username":"Steve","uuid":")" + offline_player_uuid("Steve") +
                  R"(","type":"offline","tokenStatus":"offline","skinUrl":"","capeUrl":"","capes":[]})");

    auto stored = file_json(f->root() / "accounts.json");
    // The new account is appended after the seeded Microsoft record, so it sits at index 1.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]["id"], id);
    EXPECT_EQ(stored[1]["username"], "Steve");
    EXPECT_EQ(stored[1]["refreshEncrypted"], "");
    // Creating also activates: the seeded active Microsoft id is replaced on disk and in memory.
    EXPECT_EQ(file_json(f->root() / "settings.json")["activeAccountId"], id);
    EXPECT_EQ(active_in_memory(f->state()), id);
}

TEST(CreateOffline, PlayerGetsTheGamesOfflineUuid) {
    CoreFixture f;
    auto view = ok_value(f.call("create_offline", args({{"username", "Player"}})));
    EXPECT_EQ(view["uuid"], kPlayerUuid);
    // The rename recomputes name and uuid together, and this letter-case change is expected to
    // leave the uuid equal to kPlayerUuid.
    auto renamed =
        ok_value(f.call("rename_offline_account", args({{"accountId", view["id"]}, {"newName", "player"}})));
    EXPECT_EQ(renamed["uuid"], kPlayerUuid);
    EXPECT_EQ(renamed["username"], "player");
}

TEST(OfflineNames, CreateAndRenameApplyOneRuleWithTheirOwnMessages) {
    const std::string length = "Username must be 3 to 16 characters.";
    const std::string chars = "Only letters, numbers, and underscores are allowed.";
    // Names are trimmed before checking, and length is counted in bytes: nine two-byte sequences
    // after nine spaces make 18 bytes, over 16, so they get the length message, while two such
    // sequences make 4 bytes and reach the character check. Length is checked before characters.
    struct Case {
        std::string name;
        std::string create_error;  // empty: accepted
    } cases[] = {
        {"abc", ""},
        {"Abcdefghijklmn_9", ""},  // 16
        {" \t\n_x_\r ", ""},       // trimmed to 3
        {"ab", length},
        {"Abcdefghijklmn_9z", length},  // 17
        {"", length},
        {" \t\xe2\x80\x83 ", length},  // blank, em space included
        {"ab!", chars},
        {"a b c", chars},
        {"\xc3\xa9\xc3\xa9", chars},  // 4 bytes, not ASCII
        {std::string(9, ' ') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         length},
        {"!!!!!!!!!!!!!!!!!!!", length},  // too long and wrong characters: length first
    };
    // Each case gets a fresh core holding one account, Seed, so the rename has a real target and
    // the count check starts from one.
    for (const auto& c : cases) {
        CoreFixture f;
        auto created = f.call("create_offline", args({{"username", "Seed"}}));
        const std::string seed_id = json::parse(created.body)["id"];

        auto create = f.call("create_offline", args({{"username", c.name}}));
        // The same name goes through both commands. Create has a separate message for length and
        // for characters, while rename has one combined message.
        auto rename = f.call("rename_offline_account", args({{"accountId", seed_id}, {"newName", c.name}}));
        if (c.create_error.empty()) {
            EXPECT_TRUE(create.ok) << c.name << ": " << create.body;
            EXPECT_TRUE(rename.ok) << c.name << ": " << rename.body;
        } else {
            EXPECT_EQ(create.body, c.create_error) << c.name;
            EXPECT_EQ(rename.body, "Username must be 3-16 letters, numbers, or underscores.") << c.name;
            // A rejected name leaves the list as the seed alone, with its name unchanged by the
            // failed rename.
            EXPECT_EQ(f.state().accounts.lock()->size(), 1u);
            EXPECT_EQ(f.state().accounts.lock()->front().username, "Seed");
        }
    }
}

TEST(CreateOffline, DuplicatesIgnoreAsciiCaseAndMicrosoftAccounts) {
    auto f = core_with(json::array({stored_account("offline-00000001", "Steve", "offline"),
                                    stored_account("ms-0123456789", "Alex", "microsoft"),
                                    stored_account("offline-00000002", "Ren", "Offline")}));
    // The duplicate check trims the name and compares it to existing offline names without regard
    // to ASCII case, so all three spellings collide with Steve.
    for (const char* name : {"STEVE", "steve", " Steve "})
        EXPECT_EQ(f->call("create_offline", args({{"username", name}})).body,
                  "An offline account with that name already exists.")
            << name;
    // A Microsoft account with the same name does not block an offline one.
    EXPECT_TRUE(f->call("create_offline", args({{"username", "Alex"}})).ok);
    EXPECT_TRUE(f->call("create_offline", args({{"username", "ren"}})).ok);  // type "Offline" is not offline
    // 3 seeded records plus Alex and ren make 5; the three refused duplicates added nothing.
    EXPECT_EQ(file_json(f->root() / "accounts.json").size(), 5u);
}

// Eight threads race to create one name. Only one may succeed, so the duplicate check and the
// insertion have to act as one step with respect to other callers.
TEST(CreateOffline, ConcurrentCreationsOfOneNameLetOnlyOneThrough) {
    CoreFixture f;
    std::atomic<int> created = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (f.call("create_offline", args({{"username", "Twin"}})).ok) ++created;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(f.state().accounts.lock()->size(), 1u);
}

TEST(CreateOffline, WriteFailuresKeepTheChangeInMemory) {
    {
        auto f = core_with(json::array({stored_account("offline-00000001", "Steve", "offline")}),
                           "offline-00000001");
        fs::remove(f->root() / "accounts.json");
        fs::create_directory(f->root() / "accounts.json");  // a folder where the file should be
        auto reply = f->call("create_offline", args({{"username", "Alex"}}));
        // The accounts write fails and the call reports an error. The new record still stays in
        // memory.
        ASSERT_FALSE(reply.ok);
        EXPECT_FALSE(reply.body.empty());
        EXPECT_EQ(f->state().accounts.lock()->size(), 2u);
        // Activation does not happen after the failed accounts write, so the seeded id stays
        // active.
        EXPECT_EQ(active_in_memory(f->state()), "offline-00000001");
    }
    {
        // accounts.json is writable here but settings.json is a directory. The record reaches disk
        // and becomes active in memory, while the call still fails on the settings write.
        auto f = core_with(json::array(), "");
        fs::create_directory(f->root() / "settings.json");
        auto reply = f->call("create_offline", args({{"username", "Alex"}}));
        ASSERT_FALSE(reply.ok);
        auto stored = file_json(f->root() / "accounts.json");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(active_in_memory(f->state()), stored[0]["id"]);
    }
}

TEST(RenameOfflineAccount, ChangesNameAndUuidInPlaceOnly) {
    auto f = core_with(json::array({stored_account("offline-00000001", "Alex", "offline"),
                                    stored_account("ms-0123456789", "Notch", "microsoft", "AAAA"),
                                    stored_account("offline-00000002", "Steve", "offline")}),
                       "ms-0123456789");
    // Snapshot proving that rename never writes settings.json, even though a Microsoft account is
    // active.
    const std::string settings_before = read_file(f->root() / "settings.json");

    // Only offline records can be renamed; a Microsoft id gets the not-found message.
    EXPECT_EQ(
        f->call("rename_offline_account", args({{"accountId", "ms-0123456789"}, {"newName", "Herobrine"}}))
            .body,
        "Offline account not found.");
    // Ids match exactly, so an uppercase spelling of an existing id is not found.
    EXPECT_EQ(
        f->call("rename_offline_account", args({{"accountId", "OFFLINE-00000001"}, {"newName", "Bob"}})).body,
        "Offline account not found.");
    // The name is checked before the lookup, so an unknown id with a too-short name gets the name
    // message.
    EXPECT_EQ(f->call("rename_offline_account", args({{"accountId", "nobody"}, {"newName", "x"}})).body,
              "Username must be 3-16 letters, numbers, or underscores.");

    // No duplicate rule on rename: both accounts then share one uuid.
    auto view =
        ok_value(f->call("rename_offline_account",
                         args({{"accountId", "offline-00000001"}, {"newName", "\xe2\x80\x8a Steve "}})));
    EXPECT_EQ(view["username"], "Steve");
    EXPECT_EQ(view["uuid"], offline_player_uuid("Steve"));
    EXPECT_EQ(view["tokenStatus"], "offline");

    auto stored = file_json(f->root() / "accounts.json");
    // The record is changed in place: it keeps its id and index 0, and its neighbours keep theirs.
    EXPECT_EQ(stored[0]["id"], "offline-00000001");
    EXPECT_EQ(stored[0]["username"], "Steve");
    EXPECT_EQ(stored[0]["uuid"], offline_player_uuid("Steve"));
    EXPECT_EQ(stored[1]["username"], "Notch");
    EXPECT_EQ(read_file(f->root() / "settings.json"), settings_before);
}

TEST(SetActiveAccount, AcceptsAnyStoredIdExactly) {
    auto f = core_with(json::array({stored_account("offline-0000000a", "Alex", "offline"),
                                    stored_account("ms-0123456789", "Notch", "microsoft")}));
    // The id lookup is case-sensitive, and a refused id creates no settings file.
    EXPECT_EQ(f->call("set_active_account", args({{"accountId", "offline-0000000A"}})).body,
              "Account not found");
    EXPECT_FALSE(fs::exists(f->root() / "settings.json"));

    // Both account types are accepted. Setting the already active id again still succeeds and
    // rewrites the file. Success answers the JSON text null.
    for (const char* id : {"ms-0123456789", "offline-0000000a", "offline-0000000a"}) {
        auto reply = f->call("set_active_account", args({{"accountId", id}}));
        ASSERT_TRUE(reply.ok) << reply.body;
        EXPECT_EQ(reply.body, "null");
        EXPECT_EQ(file_json(f->root() / "settings.json")["activeAccountId"], id);
    }

    fs::remove(f->root() / "settings.json");
    // With settings.json turned into a directory the write fails. The in-memory active id has
    // still changed, as it does with create.
    fs::create_directory(f->root() / "settings.json");
    EXPECT_FALSE(f->call("set_active_account", args({{"accountId", "ms-0123456789"}})).ok);
    EXPECT_EQ(active_in_memory(f->state()), "ms-0123456789");
}

std::vector<std::string> ids_of(const json& list) {
    std::vector<std::string> ids;
    for (const auto& v : list) ids.push_back(v["id"]);
    return ids;
}

TEST(RemoveAccount, FirstRemainingAccountTakesOverTheActiveRole) {
    const json abc = json::array({stored_account("a-1", "Alpha", "offline"),
                                  stored_account("b-2", "Beta", "microsoft", "AAAA"),
                                  stored_account("c-3", "Gamma", "offline")});
    struct Case {
        std::string active, removed, active_after;
        std::vector<std::string> remaining;
    } cases[] = {
        {"b-2", "b-2", "a-1", {"a-1", "c-3"}},
        {"a-1", "a-1", "b-2", {"b-2", "c-3"}},
        {"c-3", "c-3", "a-1", {"a-1", "b-2"}},
    };
    // Removing the active account hands the role to the first account left, in list order.
    // Removing b-2 from a-1, b-2, c-3 activates a-1, removing a-1 activates b-2, and removing c-3
    // activates a-1.
    for (const auto& c : cases) {
        auto f = core_with(abc, c.active);
        auto list = ok_value(f->call("remove_account", args({{"accountId", c.removed}})));
        EXPECT_EQ(ids_of(list), c.remaining);
        // The returned views carry no expiresAt field.
        EXPECT_EQ(list[0].dump().find("expiresAt"), std::string::npos);
        EXPECT_EQ(file_json(f->root() / "settings.json")["activeAccountId"], c.active_after);
        EXPECT_EQ(ids_of(file_json(f->root() / "accounts.json")), c.remaining);
    }
}

TEST(RemoveAccount, LastAccountUnknownIdsAndSharedIds) {
    {
        auto f = core_with(json::array({stored_account("a-1", "Alpha", "offline")}), "a-1");
        // Removing the last account answers an empty array and writes [] to accounts.json. It also
        // clears the active id to an empty string.
        EXPECT_EQ(f->call("remove_account", args({{"accountId", "a-1"}})).body, "[]");
        EXPECT_EQ(file_json(f->root() / "settings.json")["activeAccountId"], "");
        EXPECT_EQ(read_file(f->root() / "accounts.json"), "[]");
    }
    {
        // Not the active one: settings.json is not touched; an unknown id answers the whole list.
        auto f = core_with(json::array({stored_account("a-1", "Alpha", "offline"),
                                        stored_account("b-2", "Beta", "offline")}),
                           "a-1");
        // The write time is kept as well as the text, so the test requires that no rewrite happens
        // at all, not just unchanged content.
        const auto settings_time = fs::last_write_time(f->root() / "settings.json");
        const std::string settings_before = read_file(f->root() / "settings.json");
        // An id that differs only in case is not found. That is not an error: the whole unchanged
        // list comes back.
        EXPECT_EQ(ids_of(ok_value(f->call("remove_account", args({{"accountId", "B-2"}})))),
                  (std::vector<std::string>{"a-1", "b-2"}));
        EXPECT_EQ(ids_of(ok_value(f->call("remove_account", args({{"accountId", "b-2"}})))),
                  (std::vector<std::string>{"a-1"}));
        EXPECT_EQ(read_file(f->root() / "settings.json"), settings_before);
        EXPECT_EQ(fs::last_write_time(f->root() / "settings.json"), settings_time);
    }
    {
        // Two records share the id x-1. Removal drops both, and y-2, the only record left, becomes
        // active.
        auto f = core_with(
            json::array({stored_account("x-1", "One", "offline"), stored_account("y-2", "Two", "offline"),
                         stored_account("x-1", "Three", "microsoft")}),
            "x-1");
        EXPECT_EQ(ids_of(ok_value(f->call("remove_account", args({{"accountId", "x-1"}})))),
                  std::vector<std::string>{"y-2"});
        EXPECT_EQ(active_in_memory(f->state()), "y-2");
    }
}

TEST(RemoveAccount, DropsTheCachedSession) {
    auto f = core_with(json::array({stored_account("ms-0123456789", "Notch", "microsoft", "AAAA"),
                                    stored_account("ms-9876543210", "Jeb", "microsoft", "AAAA")}));
    {
        // The sessions are put straight into the in-memory cache. The lock is released at the end
        // of the block, before the command runs.
        auto sessions = f->state().sessions.lock();
        (*sessions)["ms-0123456789"] = GameSession{"Notch", "u1", "token-1", {}, true};
        (*sessions)["ms-9876543210"] = GameSession{"Jeb", "u2", "token-2", {}, true};
    }
    // Only the removed account's cached session is dropped; the other stays.
    ASSERT_TRUE(f->call("remove_account", args({{"accountId", "ms-0123456789"}})).ok);
    auto sessions = f->state().sessions.lock();
    EXPECT_EQ(sessions->count("ms-0123456789"), 0u);
    EXPECT_EQ(sessions->count("ms-9876543210"), 1u);
}

TEST(RemoveAccount, SettingsWriteFailureLeavesBothFilesAsTheyWere) {
    auto f = core_with(
        json::array({stored_account("a-1", "Alpha", "offline"), stored_account("b-2", "Beta", "offline")}),
        "a-1");
    const std::string accounts_before = read_file(f->root() / "accounts.json");
    fs::remove(f->root() / "settings.json");
    fs::create_directory(f->root() / "settings.json");
    // The settings write fails and accounts.json keeps its old text. Memory already holds the
    // removal, with b-2 made active.
    EXPECT_FALSE(f->call("remove_account", args({{"accountId", "a-1"}})).ok);
    EXPECT_EQ(read_file(f->root() / "accounts.json"), accounts_before);
    EXPECT_EQ(f->state().accounts.lock()->size(), 1u);
    EXPECT_EQ(active_in_memory(f->state()), "b-2");
}

TEST(AccountCommands, MalformedArgumentsAreRejectedBeforeTheBody) {
    CoreFixture f;
    // A missing key, a null and a number for username are each refused. The calls below use a
    // missing key, a wrong key or a wrong type.
    for (const char* bad : {R"({})", R"({"username":null})", R"({"username":7})"})
        EXPECT_FALSE(f.call("create_offline", bad).ok) << bad;
    EXPECT_FALSE(f.call("rename_offline_account", R"({"accountId":"x"})").ok);
    EXPECT_FALSE(f.call("set_active_account", R"({"accountId":["x"]})").ok);
    EXPECT_FALSE(f.call("remove_account", R"({"id":"x"})").ok);
    // None of the refused calls changed the account list or created accounts.json.
    EXPECT_TRUE(f.state().accounts.lock()->empty());
    EXPECT_FALSE(fs::exists(f.root() / "accounts.json"));
}

}  // namespace
}  // namespace vorn
