// Game sessions: offline at once, cached while fresh, else refreshed with the stored refresh token.
#include <gtest/gtest.h>

#include "auth/game_session.h"
#include "sign_in_fixture.h"

namespace vorn::auth::testing {
namespace {

// Token endpoint path on the fake server for the tenant consumers, the one the refresh posts to.
constexpr const char* kTokenPath = "/ms/consumers/oauth2/v2.0/token";

// script_refresh answers the token request and scripts the game-service chain, which ends in
// profile PROFILE-U named Renamed. After it, the tests expect the session token MC-TOKEN.
class GameSessionTest : public SignInTest {
  protected:
    // By default the answer also carries a new refresh token.
    void script_refresh(
        const char* answer = R"({"access_token":"MS-ACCESS-2","refresh_token":"MS-REFRESH-2"})",
        int status = 200) {
        fake_.on("POST", kTokenPath, FakeResponse::json(answer, status));
        script_game_services(profile("PROFILE-U", "Renamed"));
    }
};

TEST_F(GameSessionTest, OfflineAccountNeedsNoRequestAndIsNotCached) {
    start({offline_account("offline-1", "Alex", "off-uuid")});
    auto session = ensure_session(state(), "offline-1");
    ASSERT_TRUE(session.ok()) << session.error();
    EXPECT_EQ(session->username, "Alex");
    EXPECT_EQ(session->uuid, "off-uuid");
    // An offline session uses the access token 0 and lasts 31,536,000 s (365 days) from kNow.
    EXPECT_EQ(session->access_token, "0");
    EXPECT_EQ(session->expires_at, kNow + std::chrono::seconds(31'536'000));
    EXPECT_FALSE(session->is_microsoft);
    // The offline session is built fresh on each call: nothing is cached and no request goes out.
    EXPECT_TRUE(state().sessions.lock()->empty());
    EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(GameSessionTest, CachedSessionCountsOnlyBeyondTheMargin) {
    // A cached session is reused only with more than 120 s left. With 121 s left CACHED comes
    // back; at exactly 120 s, and with -5 s (already expired), a refresh runs.
    struct Case {
        int seconds_left;
        bool refreshed;
    } cases[] = {{121, false}, {120, true}, {-5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds_left);
        // start runs for each case, giving fresh state. clear_log drops earlier requests so the
        // count below covers this case only.
        start({microsoft_account("ms-0000000001", "PROFILE-U", protect("MS-REFRESH"))});
        state().sessions.lock()->emplace("ms-0000000001",
                                         session("CACHED", kNow + std::chrono::seconds(c.seconds_left)));
        fake_.clear_log();
        script_refresh();
        auto result = ensure_session(state(), "ms-0000000001");
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->access_token, c.refreshed ? "MC-TOKEN" : "CACHED");
        EXPECT_EQ(fake_.count(kTokenPath), c.refreshed ? 1u : 0u);
    }
}

TEST_F(GameSessionTest, RefusalsBeforeAnyRequest) {
    Account odd = microsoft_account("legacy-1", "L");
    // An account of type mojang is refused with the offline-account message, without a request.
    odd.type = "mojang";
    start({microsoft_account("ms-0000000001", "PROFILE-U", ""), odd});
    // An empty or unknown id gives kNoActiveAccount. A Microsoft account with empty refresh text
    // is refused before any request.
    struct Case {
        const char* id;
        std::string message;
    } cases[] = {
        {"", std::string(kNoActiveAccount)},
        {"ms-missing", std::string(kNoActiveAccount)},
        {"ms-0000000001", "Stored refresh token is missing — please sign in again."},
        {"legacy-1", "Cannot refresh an offline account"},
    };
    for (const Case& c : cases) {
        auto result = ensure_session(state(), c.id);
        ASSERT_FALSE(result.ok()) << c.id;
        EXPECT_EQ(result.error(), c.message);
    }
    EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(GameSessionTest, RefreshFailuresLeaveEverythingAsItWas) {
    struct Case {
        FakeResponse answer;
        std::string prefix;
    } cases[] = {
        {FakeResponse::json(R"({"error":"invalid_grant"})", 400), "Microsoft refresh failed: invalid_grant"},
        {FakeResponse::json(R"({"error":"invalid_grant","error_description":"AADSTS70000: revoked"})", 400),
         "Microsoft refresh failed: AADSTS70000: revoked"},
        {FakeResponse::json(R"({"token_type":"Bearer"})"), "Refresh missing access_token"},
        {FakeResponse::dropped(), "Token refresh network error: "},
        {FakeResponse::text("<html>"), "error decoding response body"},
        {FakeResponse::text(R"({"refresh_token":"MS-REFRESH)"), "error decoding response body"},
    };
    // The encrypted token is set again before each case so that the state after a failed refresh
    // can be compared with it.
    Account account = microsoft_account("ms-0000000001", "PROFILE-U", "");
    for (Case& c : cases) {
        account.refresh_encrypted = protect("MS-REFRESH");
        start({account});
        fake_.on("POST", kTokenPath, c.answer);
        auto result = ensure_session(state(), "ms-0000000001");
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().substr(0, c.prefix.size()), c.prefix) << result.error();
        // No error text contains the refresh token, even when the answer was cut off in the middle
        // of it.
        EXPECT_EQ(result.error().find("MS-REFRESH"), std::string::npos);
        // A failed refresh keeps the stored token and caches no session. It writes no
        // accounts.json.
        EXPECT_EQ(state().accounts.lock()->at(0).refresh_encrypted, account.refresh_encrypted);
        EXPECT_TRUE(state().sessions.lock()->empty());
        EXPECT_FALSE(std::filesystem::exists(dirs_.root / "accounts.json"));
    }
}

TEST_F(GameSessionTest, RefreshKeepsIdentityAndPlaceAndCachesTheSession) {
    start({offline_account("offline-1", "Alex", "X"),
           microsoft_account("ms-0000000001", "PROFILE-U", protect("MS-REFRESH")),
           offline_account("offline-2", "Bo", "Y")});
    // An error status with a usable token still goes on; without a new refresh token the old one stays.
    script_refresh(R"({"access_token":"MS-ACCESS-2","expires_in":7200})", 400);
    auto result = ensure_session(state(), "ms-0000000001");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->access_token, "MC-TOKEN");
    EXPECT_EQ(result->username, "Renamed");

    auto refresh = fake_.requests_to(kTokenPath);
    ASSERT_EQ(refresh.size(), 1u);
    // The form body carries the client id, the grant type and the stored token, decrypted.
    EXPECT_EQ(refresh[0].body, "client_id=client-123&grant_type=refresh_token&refresh_token=MS-REFRESH");
    // The new Microsoft access token goes into the next request's RpsTicket, prefixed with d=.
    EXPECT_EQ(json::parse(fake_.requests_to("/xbl/user/authenticate")[0].body)["Properties"]["RpsTicket"],
              "d=MS-ACCESS-2");
    {
        auto accounts = state().accounts.lock();
        ASSERT_EQ(accounts->size(), 3u);
        // The refreshed record keeps its id and its index 1 between the two offline records. Its
        // name is taken from the profile answer.
        const Account& refreshed = (*accounts)[1];
        EXPECT_EQ(refreshed.id, "ms-0000000001");
        EXPECT_EQ(refreshed.username, "Renamed");
        EXPECT_EQ(unprotect(refreshed.refresh_encrypted), "MS-REFRESH");
    }
    EXPECT_EQ(read_store("accounts.json")[1]["username"], "Renamed");
    EXPECT_EQ(state().sessions.lock()->at("ms-0000000001").access_token, "MC-TOKEN");

    // Fresh now: the next call asks nobody.
    fake_.clear_log();
    // The cached session now has time left, so this call sends nothing.
    EXPECT_EQ(ensure_session(state(), "ms-0000000001")->access_token, "MC-TOKEN");
    EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(GameSessionTest, RefreshTokenIsNotCarriedToAnotherOrigin) {
    start({microsoft_account("ms-0000000001", "PROFILE-U", protect("MS-REFRESH"))});
    test::FakeServices elsewhere;
    elsewhere.on("POST", "/token", FakeResponse::json(R"({"access_token":"A"})"));
    // 307 and 308 both keep the method and body when redirecting. The client refuses to follow
    // them to another origin, so the other server never sees the refresh token.
    for (int status : {307, 308}) {
        fake_.on("POST", kTokenPath, FakeResponse::redirect(elsewhere.url("/token"), status));
        auto result = ensure_session(state(), "ms-0000000001");
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(),
                  "Token refresh network error: redirect of a request body to another origin refused");
    }
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(GameSessionTest, AccountRemovedDuringTheRefreshIsNotBroughtBack) {
    start({microsoft_account("ms-0000000001", "PROFILE-U", protect("MS-REFRESH")),
           offline_account("offline-1", "Alex", "X")});
    script_refresh();
    AppState* app = &state();
    // The profile step deletes the account from memory while the refresh is running. The refresh
    // must not add it back to memory or to the store. The call still succeeds and its session is
    // cached.
    fake_.on_call("GET", "/mc/minecraft/profile", [app](const test::RecordedRequest&) {
        auto accounts = app->accounts.lock();
        std::erase_if(*accounts, [](const Account& a) { return a.id == "ms-0000000001"; });
        return FakeResponse::json(profile("PROFILE-U").dump());
    });
    auto result = ensure_session(state(), "ms-0000000001");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(state().accounts.lock()->size(), 1u);
    EXPECT_EQ(read_store("accounts.json").size(), 1u);
    EXPECT_EQ(state().sessions.lock()->count("ms-0000000001"), 1u);
}

}  // namespace
}  // namespace vorn::auth::testing
