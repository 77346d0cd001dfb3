/*
 * Tests the JSON records for launcher settings, accounts, cape lists and saved servers. Each
 * record is read with read_json_text or read_json_value, either from an object keyed in camelCase
 * or from a positional array, and written back with to_compact_json or to_pretty_json in a fixed
 * key order. expect_reads takes rows of input text with an expected error, or nullptr where the
 * read must succeed. Errors name the path of the failing field, such as "capes[0]" or
 * "[1].capes[0]".
 */
#include <gtest/gtest.h>

#include "model/account.h"
#include "model/json_io.h"
#include "model/launcher_settings.h"
#include "model/record_test_util.h"
#include "model/server_entry.h"

namespace vorn {
namespace {

using testing::expect_reads;

// Every settings field has a default, so an empty object or an empty array, with or without
// surrounding whitespace, reads as default_settings().
TEST(LauncherSettingsRecord, EmptyObjectOrArrayGivesTheDefaults) {
    const LauncherSettings defaults = default_settings();
    EXPECT_EQ(defaults.appearance, "dark");
    EXPECT_EQ(defaults.theme, "horizon");
    EXPECT_EQ(defaults.accent_color, "#6355F5");
    EXPECT_EQ(defaults.default_ram_mb, 4096u);
    EXPECT_EQ(defaults.default_jvm_preset, "velgar");
    EXPECT_EQ(defaults.default_resolution, "1920x1080");
    // The default client id is 36 characters long, the length of a hyphenated UUID.
    EXPECT_EQ(defaults.ms_client_id.size(), 36u);
    EXPECT_EQ(defaults.ms_tenant, "consumers");
    EXPECT_TRUE(defaults.auto_delete_old_versions);
    EXPECT_FALSE(defaults.auto_install_updates);
    EXPECT_TRUE(defaults.backup_configs_on_launch);
    for (const char* text : {"{}", "[]", " { } "})
        EXPECT_EQ(*read_json_text<LauncherSettings>(text), defaults) << text;
    EXPECT_EQ(*read_json_value<LauncherSettings>(nlohmann::json::object()), defaults);
    EXPECT_EQ(*read_json_value<LauncherSettings>(nlohmann::json::array()), defaults);
}

// Values are not validated: RAM 0, an unknown theme, the colour "red" and an account id that
// matches nothing are all read as given. Type errors name the key, null is refused for a boolean,
// a quoted number is not converted, and a repeated key fails even when both values are the same.
TEST(LauncherSettingsRecord, ReadsValuesUncheckedAndRejectsWrongTypes) {
    auto light = read_json_text<LauncherSettings>(R"({"appearance":"light"})");
    ASSERT_TRUE(light.ok());
    LauncherSettings expected;
    expected.appearance = "light";
    EXPECT_EQ(*light, expected);
    expect_reads<LauncherSettings>({
        {R"({"defaultRamMb":0,"theme":"neon","accentColor":"red","activeAccountId":"nobody"})", nullptr},
        {R"({"defaultRamMb":4294967295})", nullptr},
        {R"({"autoInstallUpdates":null})", "autoInstallUpdates: invalid type: null, expected a boolean"},
        {R"({"defaultRamMb":"4096"})", "defaultRamMb: invalid type: a string"},
        {R"({"theme":"a","theme":"a"})", "duplicate field `theme`"},
        {R"(["light","horizon","#000000",2048,"p","800x600","acc","cid","t","key",false,true,false,"u",1])",
         "more than 14 elements, expected struct LauncherSettings with 14 elements"},
        {R"("dark")", "expected struct LauncherSettings"},
        {R"(null)", "expected struct LauncherSettings"},
    });
    // A shorter array fills fields in declaration order: position eleven is autoDeleteOldVersions
    // (false here), and the three fields after it keep their defaults.
    auto eleven = read_json_text<LauncherSettings>(
        R"(["light","first-light","#000000",2048,"p","800x600","acc","cid","t","key",false])");
    ASSERT_TRUE(eleven.ok()) << eleven.error();
    EXPECT_EQ(eleven->default_ram_mb, 2048u);
    EXPECT_FALSE(eleven->auto_delete_old_versions);
    EXPECT_FALSE(eleven->auto_install_updates);
    EXPECT_TRUE(eleven->backup_configs_on_launch);
    EXPECT_EQ(eleven->update_manifest_url, "");
}

// All 14 keys are written even when they hold empty strings; the pretty form uses two-space
// indents and reads back to an equal value.
TEST(LauncherSettingsRecord, WritesAllFourteenKeysInOrder) {
    LauncherSettings s;
    s.ms_client_id = "11111111-2222-3333-4444-555555555555";
    EXPECT_EQ(
        to_compact_json(s),
        R"({"appearance":"dark","theme":"horizon","accentColor":"#6355F5","defaultRamMb":4096,)"
        R"("defaultJvmPreset":"velgar","defaultResolution":"1920x1080","activeAccountId":"",)"
        R"("msClientId":"11111111-2222-3333-4444-555555555555","msTenant":"consumers","curseforgeApiKey":"",)"
        R"("autoDeleteOldVersions":true,"autoInstallUpdates":false,"backupConfigsOnLaunch":true,"updateManifestUrl":""})");
    const std::string pretty = to_pretty_json(s);
    EXPECT_EQ(pretty.substr(0, 26), "{\n  \"appearance\": \"dark\",\n");
    EXPECT_EQ(pretty.substr(pretty.size() - 27), "  \"updateManifestUrl\": \"\"\n}");
    EXPECT_EQ(*read_json_text<LauncherSettings>(pretty), s);
}

const char* kAccountKeys = R"("id":"offline-12345678","username":"Steve","uuid":"u","type":"offline")";

// Builds an account object from the four required keys plus optional extra key text.
std::string account(const std::string& extra) {
    return std::string("{") + kAccountKeys + (extra.empty() ? "" : "," + extra) + "}";
}

TEST(AccountRecord, Reading) {
    auto minimal = read_json_text<Account>(account(""));
    ASSERT_TRUE(minimal.ok());
    // The five optional fields default to empty strings and an empty cape list.
    EXPECT_EQ(*minimal, (Account{"offline-12345678", "Steve", "u", "offline", "", "", "", "", {}}));
    // With both username and type missing, the error names username, the first missing field in
    // key order. Each cape may be an object or a four-element array, active is required, and cape
    // errors carry the capes[index] prefix. The array form of Account accepts 4 to 9 elements.
    expect_reads<Account>({
        {R"({"id":"a","username":"b","uuid":"c"})", "missing field `type`"},
        {R"({"id":"a","uuid":"c"})", "missing field `username`"},
        {account(R"("capes":[{"id":"c","name":"n","url":"u","active":true},["c2","n2","u2",false]])"),
         nullptr},
        {account(R"("capes":[{"id":"c","name":"n","url":"u"}])"), "capes[0]: missing field `active`"},
        {account(R"("capes":[["c","n","u"]])"),
         "capes[0]: invalid length 3, expected struct CapeInfo with 4 elements"},
        {account(R"("capes":[["c","n","u",true,1]])"), "expected struct CapeInfo with 4 elements"},
        {account(R"("capes":["c"])"), "capes[0]: invalid type: a string, expected struct CapeInfo"},
        {R"(["a","b","c","d"])", nullptr},
        {R"(["a","b","c","d","r","e","s","c",[]])", nullptr},
        {R"(["a","b","c"])", "invalid length 3, expected struct Account with 9 elements"},
        {R"(["a","b","c","d","r","e","s","c",[],1])", "expected struct Account with 9 elements"},
        {R"(7)", "expected struct Account"},
    });
    auto store = read_json_text<std::vector<Account>>(
        "[" + account("") + "," + account(R"("capes":[{"id":"c","name":"n","url":"u"}])") + "]");
    ASSERT_FALSE(store.ok());
    // An error inside a list gets the element's index in front of the inner path.
    EXPECT_EQ(store.error(), "[1].capes[0]: missing field `active`");
}

TEST(AccountRecord, WritingAndViews) {
    Account a{"ms-0123456789", "Alex", "uuid", "microsoft", "enc", "2026-01-01T00:00:00+00:00",
              "skin",          "",     {}};
    // Keys are written in declaration order, including empty capeUrl and an empty capes array.
    EXPECT_EQ(
        to_compact_json(a),
        R"({"id":"ms-0123456789","username":"Alex","uuid":"uuid","type":"microsoft","refreshEncrypted":"enc",)"
        R"("expiresAt":"2026-01-01T00:00:00+00:00","skinUrl":"skin","capeUrl":"","capes":[]})");
    a.capes = {{"c1", "Migrator", "https://textures/c1", true}};
    EXPECT_EQ(*read_json_text<Account>(to_pretty_json(a)), a);
    // The view replaces refreshEncrypted and expiresAt with a single tokenStatus string and keeps
    // the capes.
    AccountView v{a.id,    a.username, a.uuid,     a.type,
                  "valid", a.skin_url, a.cape_url, clone_cape_list(a.capes)};
    EXPECT_EQ(
        to_compact_json(v),
        R"({"id":"ms-0123456789","username":"Alex","uuid":"uuid","type":"microsoft","tokenStatus":"valid",)"
        R"("skinUrl":"skin","capeUrl":"","capes":[{"id":"c1","name":"Migrator","url":"https://textures/c1","active":true}]})");
    // clone_account_list copies the capes as well: changing the copy leaves the original's flag
    // set.
    auto copies = clone_account_list({a});
    copies[0].capes[0].active = false;
    EXPECT_TRUE(a.capes[0].active);
}

// id, name and address are required, while description and tags default to empty, so the array
// form accepts three elements but not two. tags must be an array.
TEST(ServerEntryRecord, ReadingAndWriting) {
    auto minimal = read_json_text<ServerEntry>(R"({"id":"srv-1","name":"Hub","address":"mc.example.org"})");
    ASSERT_TRUE(minimal.ok());
    EXPECT_EQ(*minimal, (ServerEntry{"srv-1", "Hub", "mc.example.org", "", {}}));
    expect_reads<ServerEntry>({
        {R"({"id":"srv-1","name":"Hub"})", "missing field `address`"},
        {R"(["srv-1","Hub"])", "invalid length 2, expected struct ServerEntry with 5 elements"},
        {R"(["srv-1","Hub","addr"])", nullptr},
        {R"({"id":"srv-1","name":"Hub","address":"a","tags":"pvp"})",
         "tags: invalid type: a string, expected an array"},
        {R"(true)", "expected struct ServerEntry"},
    });
    const std::vector<ServerEntry> servers{{"srv-1", "Hub", "a", "d", {"pvp", "eu"}},
                                           {"srv-2", "B", "b", "", {}}};
    // Pretty output uses two-space indents, puts each tag on its own line and writes an empty list
    // as [].
    EXPECT_EQ(to_pretty_json(servers), R"([
  {
    "id": "srv-1",
    "name": "Hub",
    "address": "a",
    "description": "d",
    "tags": [
      "pvp",
      "eu"
    ]
  },
  {
    "id": "srv-2",
    "name": "B",
    "address": "b",
    "description": "",
    "tags": []
  }
])");
    EXPECT_EQ(clone_server_list(servers), servers);
}

}  // namespace
}  // namespace vorn
