/*
 * Exercises the core commands on a CoreFixture, which provides a temporary data root, the
 * application state, a dispatcher and a recording folder opener. The bootstrap tests cover
 * creating the default "Player" offline account and choosing the active account. They also check
 * what is written to disk and what stays only in memory. The remaining tests cover saving
 * settings, many dispatched calls at once, and opening the data folder.
 */
#include "app/core_commands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "lib/stores.h"
#include "support/core_fixture.h"

namespace vorn {
namespace {

using testing::CoreFixture;
using testing::read_file;
using testing::TempHome;
using testing::write_file;

// The second account has a stored refresh entry. The bootstrap reports it with token status
// "valid".
constexpr const char* kTwoAccounts = R"([
  {"id": "offline-aaaa0001", "username": "Alex", "uuid": "u1", "type": "offline"},
  {"id": "ms-bbbbbbbb02", "username": "Steve", "uuid": "u2", "type": "microsoft", "refreshEncrypted": "AAAA"}
])";

TEST(GetBootstrap, FirstStartCreatesPlayerOnceAndMakesItActive) {
    CoreFixture fx;
    auto first = get_bootstrap(fx.state());
    ASSERT_TRUE(first) << first.error();
    ASSERT_EQ(first->accounts.size(), 1u);
    const AccountView& player = first->accounts[0];
    EXPECT_EQ(player.username, "Player");
    EXPECT_EQ(player.type, "offline");
    EXPECT_EQ(player.token_status, "offline");
    // A fixed expected value: the same name must always yield the same offline uuid.
    EXPECT_EQ(player.uuid, "b1033201-7292-3cac-9bf0-2059ac139adc");
    EXPECT_EQ(player.id.rfind("offline-", 0), 0u);
    EXPECT_EQ(first->settings.active_account_id, player.id);
    EXPECT_EQ(first->instances.size(), 1u);
    // A fresh data root answers one instance and three servers.
    EXPECT_EQ(first->servers.size(), 3u);
    EXPECT_TRUE(first->running.empty());
    EXPECT_EQ(first->data_dir, fx.root().string());
    EXPECT_EQ(first->app_version, "1.1.0");

    auto accounts = read_json_text<std::vector<Account>>(read_file(fx.root() / "accounts.json"));
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->front().id, player.id);
    auto settings = read_json_text<LauncherSettings>(read_file(fx.root() / "settings.json"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->active_account_id, player.id);

    // A second call changes and writes nothing.
    std::filesystem::remove(fx.root() / "accounts.json");
    std::filesystem::remove(fx.root() / "settings.json");
    auto second = get_bootstrap(fx.state());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->accounts, first->accounts);
    // Both files stay gone, yet the accounts still match. The second call answered from memory and
    // did not write the files again.
    EXPECT_FALSE(std::filesystem::exists(fx.root() / "accounts.json"));
    EXPECT_FALSE(std::filesystem::exists(fx.root() / "settings.json"));
}

TEST(GetBootstrap, AccountsWithoutAnActiveOneGetTheFirstActive) {
    CoreFixture fx([](const TempHome& h) { write_file(h.data_root() / "accounts.json", kTwoAccounts); });
    auto snapshot = get_bootstrap(fx.state());
    ASSERT_TRUE(snapshot) << snapshot.error();
    // With no active id stored, the first account in the list becomes active and is saved.
    EXPECT_EQ(snapshot->settings.active_account_id, "offline-aaaa0001");
    ASSERT_EQ(snapshot->accounts.size(), 2u);
    EXPECT_EQ(snapshot->accounts[1].token_status, "valid");
    // No temporary file from the accounts write is left behind.
    EXPECT_FALSE(std::filesystem::exists(fx.root() / "accounts.json.tmp"));
    auto stored = read_json_text<LauncherSettings>(read_file(fx.root() / "settings.json"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->active_account_id, "offline-aaaa0001");
}

TEST(GetBootstrap, AnActiveIdOfAVanishedAccountStays) {
    CoreFixture fx([](const TempHome& h) {
        write_file(h.data_root() / "accounts.json", kTwoAccounts);
        write_file(h.data_root() / "settings.json", R"({"activeAccountId": "offline-gone0000"})");
    });
    auto snapshot = get_bootstrap(fx.state());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->settings.active_account_id, "offline-gone0000");
    // An active id naming an account that no longer exists is kept, and settings.json is not
    // rewritten: its bytes match exactly.
    EXPECT_EQ(read_file(fx.root() / "settings.json"), R"({"activeAccountId": "offline-gone0000"})");
}

TEST(GetBootstrap, AFailedWriteAnswersItsTextAndKeepsTheChangeInMemory) {
    CoreFixture fx;
    // A folder at settings.json's path makes the write fail with the system's "Is a directory"
    // text.
    std::filesystem::create_directories(fx.root() / "settings.json");  // a folder where the file should go
    auto failed = get_bootstrap(fx.state());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Is a directory");
    // "Player" was saved and is active in memory; the next call answers without writing.
    EXPECT_TRUE(std::filesystem::exists(fx.root() / "accounts.json"));
    // The retry creates no second account, and the active id points at the one saved before.
    auto again = get_bootstrap(fx.state());
    ASSERT_TRUE(again) << again.error();
    ASSERT_EQ(again->accounts.size(), 1u);
    EXPECT_EQ(again->settings.active_account_id, again->accounts[0].id);
}

TEST(GetBootstrap, ShowsRunningGamesWithoutTheirHandles) {
    CoreFixture fx;
    {
        auto running = fx.state().running->lock();
        (*running)["vorn-default"] = RunningGame{"vorn-default", "Vorn", "1.21.11", "2026-03-01T12:00:00+00:00", nullptr, 4242};
        (*running)["inst-2"] = RunningGame{"inst-2", "Other", "1.20.1", "2026-03-01T12:01:00+00:00", nullptr, 4343};
    }
    auto reply = fx.call("get_bootstrap");
    ASSERT_TRUE(reply.ok) << reply.body;
    // The game appears with exactly these keys in this order, and with no field for its handle.
    EXPECT_NE(reply.body.find(R"({"instanceId":"vorn-default","instanceName":"Vorn","mcVersion":"1.21.11","pid":4242,"startedAt":"2026-03-01T12:00:00+00:00"})"),
              std::string::npos);
    EXPECT_NE(reply.body.find(R"("pid":4343)"), std::string::npos);
}

TEST(SaveLauncherSettings, StoresTheWholeObjectAndEchoesIt) {
    CoreFixture fx;
    // Only appearance is given; every other key takes its default.
    auto reply = fx.call("save_launcher_settings", R"({"newSettings":{"appearance":"light"}})");
    ASSERT_TRUE(reply.ok) << reply.body;
    LauncherSettings expected = default_settings();
    expected.appearance = "light";
    EXPECT_EQ(reply.body, to_compact_json(expected));  // all 14 keys, the rest at their defaults
    EXPECT_EQ(*fx.state().settings.lock(), expected);
    // The file holds the pretty form, while the reply is the compact one.
    EXPECT_EQ(read_file(fx.root() / "settings.json"), to_pretty_json(expected));

    // The snapshot then shows the same, with the empty active id filled in.
    auto snapshot = get_bootstrap(fx.state());
    ASSERT_TRUE(snapshot);
    // Saving left the active id empty, and the bootstrap fills it with the first account's id.
    expected.active_account_id = snapshot->accounts[0].id;
    EXPECT_EQ(snapshot->settings, expected);
}

TEST(SaveLauncherSettings, AFailedWriteKeepsTheNewSettingsInMemory) {
    CoreFixture fx;
    // A non-empty folder at the path still fails with "Is a directory", and remove_all is needed
    // below to clear it.
    std::filesystem::create_directories(fx.root() / "settings.json" / "inside");
    LauncherSettings wanted = default_settings();
    wanted.theme = "first-light";
    auto saved = save_launcher_settings(fx.state(), wanted);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Is a directory");
    EXPECT_EQ(fx.state().settings.lock()->theme, "first-light");
    // The next successful save writes it.
    std::filesystem::remove_all(fx.root() / "settings.json");
    ASSERT_TRUE(save_launcher_settings(fx.state(), wanted));
    EXPECT_NE(read_file(fx.root() / "settings.json").find("first-light"), std::string::npos);
}

TEST(CoreCommands, ManyCallsAtOnceAllAnswerAndTheLastSettingsWin) {
    CoreFixture fx;
    constexpr int kCalls = 60;
    std::mutex m;
    std::condition_variable cv;
    int answered = 0;
    int failed = 0;
    for (int i = 0; i < kCalls; ++i) {
        // The calls rotate among the three commands, giving 20 of each over 60 calls. Each save
        // carries a different defaultRamMb, 2048 plus the call's index.
        std::string name = i % 3 == 0 ? "get_bootstrap" : i % 3 == 1 ? "save_launcher_settings" : "open_data_folder";
        std::string args = name == "save_launcher_settings"
                               ? R"({"newSettings":{"defaultRamMb":)" + std::to_string(2048 + i) + "}}"
                               : "{}";
        fx.dispatcher().call(name, args, [&](CommandReply reply) {
            std::lock_guard lock(m);
            ++answered;
            if (!reply.ok) ++failed;
            cv.notify_all();
        });
    }
    std::unique_lock lock(m);
    // Waits up to 30 seconds for all 60 answers. The predicate guards against spurious wake-ups.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return answered == kCalls; }));
    EXPECT_EQ(failed, 0);
    lock.unlock();
    // Memory and file agree on whichever save came last.
    auto stored = read_json_text<LauncherSettings>(read_file(fx.root() / "settings.json"));
    ASSERT_TRUE(stored);
    // Only memory and file are compared, so the test holds whichever save happened to finish last.
    EXPECT_EQ(stored->default_ram_mb, fx.state().settings.lock()->default_ram_mb);
}

TEST(OpenDataFolder, OpensTheRootWithoutWaiting) {
    CoreFixture fx;
    auto reply = fx.call("open_data_folder");
    EXPECT_TRUE(reply.ok);
    // A successful command with no value answers the body "null".
    EXPECT_EQ(reply.body, "null");
    ASSERT_EQ(fx.opener->opened.size(), 1u);
    EXPECT_EQ(fx.opener->opened[0], fx.root());

    // The fake opener then fails, and its error text becomes the reply body unchanged.
    fx.opener->fail_with = "No such file or directory";
    reply = fx.call("open_data_folder");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "No such file or directory");
}

}  // namespace
}  // namespace vorn
