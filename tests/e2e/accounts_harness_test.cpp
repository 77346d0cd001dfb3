// The account commands driven through the command harness, one harness run per step, so that each
// step also starts from what the previous one stored.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/harness_process.h"
#include "support/temp_home.h"

namespace vorn {
namespace {
using nlohmann::json;
using testing::read_file;
using testing::TempHome;

// One decoded answer line: value is set only when ok is true, and error only when it is false.
struct Answer {
    bool ok = false;
    json value;
    std::string error;
};

// Runs the harness on `calls` (command name and arguments) and answers by call index.
std::map<int, Answer> run_harness(const TempHome& home,
                                  const std::vector<std::pair<std::string, json>>& calls) {
    // Each call goes out as one JSON line whose id is its index, and all calls share a single
    // harness run with the home's environment.
    std::vector<std::string> input;
    for (std::size_t i = 0; i < calls.size(); ++i)
        input.push_back(json{{"id", i}, {"cmd", calls[i].first}, {"args", calls[i].second}}.dump());
    auto run = test::run_harness(VORN_BUILD_DIR "/vorn-harness", input, home.env());
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    std::map<int, Answer> answers;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::string text = run.answer_text(static_cast<int>(i));
        // A call with no answer line is reported and left out of the map. Indexing it later with
        // operator[] gives a default Answer whose ok is false.
        if (text.empty()) {
            ADD_FAILURE() << "no answer to call " << i << "; stderr: " << run.errors;
            continue;
        }
        json line = json::parse(text);
        Answer a;
        a.ok = line["ok"];
        if (a.ok) {
            a.value = line["value"];
        } else {
            a.error = line["error"];
        }
        answers[static_cast<int>(i)] = a;
    }
    return answers;
}

json settings_file(const TempHome& home) {
    return json::parse(read_file(home.data_root() / "settings.json"));
}
json accounts_file(const TempHome& home) {
    return json::parse(read_file(home.data_root() / "accounts.json"));
}

TEST(AccountsThroughHarness, CreateRenameSelectRemove) {
    TempHome home;

    // The characters around the name are trimmed away, and the new offline account becomes the
    // active one.
    auto first = run_harness(home, {{"create_offline", {{"username", "\xe3\x80\x80Player "}}}});
    ASSERT_TRUE(first[0].ok) << first[0].error;
    const std::string player = first[0].value["id"];
    EXPECT_EQ(first[0].value["username"], "Player");
    EXPECT_EQ(first[0].value["uuid"], "b1033201-7292-3cac-9bf0-2059ac139adc");
    EXPECT_EQ(first[0].value["tokenStatus"], "offline");
    EXPECT_EQ(settings_file(home)["activeAccountId"], player);

    // Refusals change nothing, so they may run side by side.
    auto refused = run_harness(
        home, {
                  {"create_offline", {{"username", "player"}}},
                  {"create_offline", {{"username", "ab"}}},
                  {"create_offline", {{"username", "ab!"}}},
                  {"create_offline", {{"username", 5}}},
                  {"rename_offline_account", {{"accountId", player}, {"newName", "ab"}}},
                  {"rename_offline_account", {{"accountId", "offline-ffffffff"}, {"newName", "Abc"}}},
                  {"set_active_account", {{"accountId", "nobody"}}},
              });
    // Names clash regardless of case, as "player" against "Player" shows. Create checks length
    // before characters, while rename reports both rules in one combined message.
    EXPECT_EQ(refused[0].error, "An offline account with that name already exists.");
    EXPECT_EQ(refused[1].error, "Username must be 3 to 16 characters.");
    EXPECT_EQ(refused[2].error, "Only letters, numbers, and underscores are allowed.");
    // A username that is not a string is refused; the text of that refusal is not fixed here.
    EXPECT_FALSE(refused[3].ok);
    EXPECT_EQ(refused[4].error, "Username must be 3-16 letters, numbers, or underscores.");
    EXPECT_EQ(refused[5].error, "Offline account not found.");
    EXPECT_EQ(refused[6].error, "Account not found");
    // None of the refusals stored an account.
    EXPECT_EQ(accounts_file(home).size(), 1u);

    auto second = run_harness(home, {{"create_offline", {{"username", "Steve"}}}});
    ASSERT_TRUE(second[0].ok) << second[0].error;
    const std::string steve = second[0].value["id"];
    // Each newly created offline account takes over as the active one.
    EXPECT_EQ(settings_file(home)["activeAccountId"], steve);

    // Renaming trims the new name and keeps the account's id and its place in the list.
    auto renamed =
        run_harness(home, {{"rename_offline_account", {{"accountId", player}, {"newName", " Alex "}}}});
    ASSERT_TRUE(renamed[0].ok) << renamed[0].error;
    EXPECT_EQ(renamed[0].value["username"], "Alex");
    EXPECT_EQ(accounts_file(home)[0]["username"], "Alex");
    EXPECT_EQ(accounts_file(home)[0]["id"], player);

    auto selected = run_harness(home, {{"set_active_account", {{"accountId", player}}}});
    ASSERT_TRUE(selected[0].ok) << selected[0].error;
    // set_active_account answers with null.
    EXPECT_TRUE(selected[0].value.is_null());
    EXPECT_EQ(settings_file(home)["activeAccountId"], player);

    // Removing the active account hands the role to the first one left.
    auto removed = run_harness(home, {{"remove_account", {{"accountId", player}}}});
    ASSERT_TRUE(removed[0].ok) << removed[0].error;
    ASSERT_EQ(removed[0].value.size(), 1u);
    EXPECT_EQ(removed[0].value[0]["id"], steve);
    // The accounts that remain come back without the protected refresh field.
    EXPECT_FALSE(removed[0].value[0].contains("refreshEncrypted"));
    EXPECT_EQ(settings_file(home)["activeAccountId"], steve);

    auto emptied = run_harness(home, {{"remove_account", {{"accountId", steve}}}});
    ASSERT_TRUE(emptied[0].ok) << emptied[0].error;
    EXPECT_EQ(emptied[0].value, json::array());
    // With no accounts left, the active id becomes an empty string rather than disappearing.
    EXPECT_EQ(settings_file(home)["activeAccountId"], "");
    EXPECT_EQ(accounts_file(home), json::array());
}

}  // namespace
}  // namespace vorn
