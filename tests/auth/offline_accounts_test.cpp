/*
 * Tests offline accounts at three points: the player UUID derived from a username, the name rules
 * and stored form when creating an offline account, and the account view that reports token
 * status. The view tests also check that the serialized view never carries the stored refresh
 * token or its expiry. Account creation draws its ids from a counting UUID source that all the
 * name cases share.
 */
#include "auth/offline_accounts.h"

#include <gtest/gtest.h>

#include "model/json_io.h"
#include "support/fake_platform.h"

namespace vorn {
namespace {

// "Player" and "player" give the same UUID, so letter case does not change the result. Every
// result has 36 characters, with version digit 3 at index 14 and a variant digit of 8, 9, a or b
// at index 19.
TEST(OfflinePlayerUuid, NameBasedVersion3) {
    EXPECT_EQ(offline_player_uuid("Player"), "b1033201-7292-3cac-9bf0-2059ac139adc");
    EXPECT_EQ(offline_player_uuid("player"), "b1033201-7292-3cac-9bf0-2059ac139adc");
    for (const char* name : {"Steve", "Alex_99", "abc"}) {
        auto uuid = offline_player_uuid(name);
        ASSERT_EQ(uuid.size(), 36u);
        EXPECT_EQ(uuid[14], '3');
        EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos);
    }
}

// Each case pairs a raw name with the exact message expected, or with an empty message when the
// name is accepted.
TEST(CreateOfflineAccount, NameRules) {
    testing::CountingUuidSource uuids;
    const std::string length = "Username must be 3 to 16 characters.";
    const std::string chars = "Only letters, numbers, and underscores are allowed.";
    struct Case {
        std::string name;
        std::string error;  // empty: accepted
        // Set only when trimming changes the name; when empty, the accepted branch compares
        // against the input itself.
        std::string stored = {};
    };
    // Length is counted in bytes after trimming. "éé" is 4 bytes, so it passes the length rule and
    // then fails on its characters, while nine "é" make 18 bytes and fail on length. A blank name
    // trims to empty and also gets the length message.
    for (const auto& c : std::vector<Case>{
             {"  Steve  ", "", "Steve"},
             {"\xE3\x80\x80Steve\t\n", "", "Steve"},  // Unicode white space trimmed
             {"abc", ""},
             {"abcdefghijklmnop", ""},
             {"ab", length},
             {"abcdefghijklmnopq", length},
             {"", length},
             {"    ", length},
             {"ab!", chars},
             {"a b c", chars},
             {"\xC3\xA9\xC3\xA9", chars},  // 4 bytes: long enough, wrong characters
             {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
              length},  // 18 bytes
             {"abcdefghijklmnopq!", length},  // length is tested first
         }) {
        auto account = create_offline_account(c.name, uuids);
        if (c.error.empty()) {
            ASSERT_TRUE(account) << c.name << ": " << account.error();
            std::string stored = c.stored.empty() ? c.name : c.stored;
            EXPECT_EQ(account->username, stored);
            // The UUID comes from the trimmed stored name, so "  Steve  " and "Steve" share a
            // UUID.
            EXPECT_EQ(account->uuid, offline_player_uuid(stored));
            EXPECT_EQ(account->type, "offline");
            // The id is the "offline-" prefix plus 8 more characters, 16 in all.
            EXPECT_EQ(account->id.size(), 16u);
            EXPECT_EQ(account->id.rfind("offline-", 0), 0u);
            EXPECT_TRUE(account->refresh_encrypted.empty() && account->expires_at.empty() && account->capes.empty());
        } else {
            ASSERT_FALSE(account) << c.name;
            EXPECT_EQ(account.error(), c.error) << c.name;
        }
    }
}

// Token status depends on the type and on whether a refresh token is present. The expiry is not
// consulted, so a date long past still reads "valid".
TEST(AccountView, TokenStatusAndNoSecrets) {
    Account account;
    account.id = "ms-0123456789";
    account.username = "Steve";
    account.uuid = "u";
    account.type = "microsoft";
    account.refresh_encrypted = "c2VjcmV0";
    account.expires_at = "2000-01-01T00:00:00+00:00";  // long past: still "valid"
    account.capes = {CapeInfo{"c1", "Migrator", "https://textures.example/c1", true}};
    EXPECT_EQ(account_view(account).token_status, "valid");
    // The encrypted refresh token text and the expiresAt key must both be absent from the compact
    // JSON, while the capes pass through unchanged.
    auto text = to_compact_json(account_view(account));
    EXPECT_EQ(text.find("c2VjcmV0"), std::string::npos);
    EXPECT_EQ(text.find("expiresAt"), std::string::npos);
    EXPECT_EQ(account_view(account).capes, account.capes);

    account.refresh_encrypted.clear();
    EXPECT_EQ(account_view(account).token_status, "missing");
    // The type check is case-sensitive: "Offline" is judged like a Microsoft account, and its
    // empty token gives "missing".
    account.type = "Offline";  // not offline: judged by its token
    EXPECT_EQ(account_view(account).token_status, "missing");
    account.type = "offline";
    account.refresh_encrypted = "x";
    // The exact type "offline" reports "offline" even when a token is stored.
    EXPECT_EQ(account_view(account).token_status, "offline");

    // Views come back in input order, one per account; the second account's non-empty token "t"
    // makes it "valid".
    auto views = account_views({account, Account{"b", "B", "u", "microsoft", "t", "", "", "", {}}});
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].id, account.id);
    EXPECT_EQ(views[1].token_status, "valid");
}

}  // namespace
}  // namespace vorn
