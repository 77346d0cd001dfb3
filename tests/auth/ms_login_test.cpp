// Device-code sign-in against a scripted identity platform and game services.
#include <gtest/gtest.h>

#include "auth/ms_identity.h"
#include "auth/ms_login.h"
#include "auth/xbox_answers.h"
#include "sign_in_fixture.h"

namespace vorn::auth::testing {
namespace {

constexpr const char* kDevicePath = "/ms/consumers/oauth2/v2.0/devicecode";
constexpr const char* kTokenPath = "/ms/consumers/oauth2/v2.0/token";

class MsLoginTest : public SignInTest {
  protected:
    std::size_t pending_count() { return state().pending_logins.lock()->size(); }
    // True while the flow id is still among the pending logins in state.
    bool pending(const std::string& flow) { return state().pending_logins.lock()->count(flow) == 1; }

    // Scripts the device-code answer and starts a flow, returning its id, or empty after a failed
    // expectation. The default answer has a 6 s interval and a 900 s lifetime.
    std::string begin(
        const char* answer =
            R"({"device_code":"DEV-CODE","user_code":"ABCD-EFGH",)"
            R"("verification_uri":"https://example.invalid/link","interval":6,"expires_in":900})") {
        fake_.on("POST", kDevicePath, FakeResponse::json(answer));
        auto info = begin_ms_login(state());
        EXPECT_TRUE(info.ok()) << info.error();
        return info.ok() ? info->flow_id : std::string();
    }
};

TEST_F(MsLoginTest, BeginAsksForACodeAndKeepsTheFlow) {
    start();
    fake_.on("POST", kDevicePath,
             FakeResponse::json(
                 R"({"device_code":"DEV-CODE","user_code":"ABCD-EFGH","interval":6,"expires_in":600})"));
    auto info = begin_ms_login(state());
    ASSERT_TRUE(info.ok()) << info.error();
    // The flow id is ten lowercase hex characters.
    EXPECT_EQ(info->flow_id.size(), 10u);
    EXPECT_EQ(info->flow_id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(info->user_code, "ABCD-EFGH");
    // The answer has no verification_uri, so the info carries kDeviceLoginPage instead.
    EXPECT_EQ(info->verification_uri, kDeviceLoginPage);
    EXPECT_EQ(info->interval, 6u);

    auto requests = fake_.requests_to(kDevicePath);
    ASSERT_EQ(requests.size(), 1u);
    // Form-encoded body; the space between the two scopes is sent as %20.
    EXPECT_EQ(requests[0].body, "client_id=client-123&scope=XboxLive.signin%20XboxLive.offline_access");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");

    auto flows = state().pending_logins.lock();
    ASSERT_EQ(flows->count(info->flow_id), 1u);
    const PendingDeviceLogin& p = flows->at(info->flow_id);
    EXPECT_EQ(p.device_code, "DEV-CODE");
    // Expiry is kNow plus the answer's expires_in of 600 s.
    EXPECT_EQ(p.expires_at, kNow + std::chrono::seconds(600));
}

// The tenant setting is percent-encoded as one path segment. Its slash, question mark and equals
// sign stay inside that segment instead of changing the path or adding a query.
TEST_F(MsLoginTest, TenantIsSentAsOneEncodedPathSegment) {
    start();
    state().settings.lock()->ms_tenant = "../common?x=1";
    fake_.on("POST", "/ms/..%2Fcommon%3Fx%3D1/oauth2/v2.0/devicecode",
             FakeResponse::json(R"({"device_code":"D","user_code":"U"})"));
    auto info = begin_ms_login(state());
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(fake_.requests()[0].target, "/ms/..%2Fcommon%3Fx%3D1/oauth2/v2.0/devicecode");
}

TEST_F(MsLoginTest, BeginFailuresStoreNothing) {
    struct Case {
        FakeResponse answer;
        std::string prefix;
    } cases[] = {
        {FakeResponse::dropped(), "Network error contacting Microsoft: "},
        {FakeResponse::text("<html>down</html>", 503),
         "Invalid Microsoft device-code response: error decoding response body"},
        {FakeResponse::cut_off(R"({"device_code":"D","user_code":"U"})"),
         "Invalid Microsoft device-code response: "},
        {FakeResponse::json(R"({"error":"invalid_client"})", 400), "invalid_client: "},
        {FakeResponse::json(R"(["D","U"])"), "Missing device_code"},
        // The parser's description of a broken answer does not quote the code it was reading.
        {FakeResponse::text(R"({"user_code":"U","device_code":"DEV-CODE)"),
         "Invalid Microsoft device-code response: error decoding response body"},
    };
    // Each failure leaves no pending flow, and no message quotes the device code. The failures are
    // a dropped connection, non-JSON, a truncated body, a platform error and a JSON array.
    start();
    for (Case& c : cases) {
        fake_.on("POST", kDevicePath, c.answer);
        auto info = begin_ms_login(state());
        ASSERT_FALSE(info.ok()) << c.prefix;
        EXPECT_EQ(info.error().substr(0, c.prefix.size()), c.prefix) << info.error();
        EXPECT_EQ(info.error().find("DEV-CODE"), std::string::npos) << info.error();
        EXPECT_EQ(pending_count(), 0u);
    }
}

TEST_F(MsLoginTest, UnknownFlowIsExpiredWithoutARequest) {
    start();
    // A flow id that was never issued answers expired as a normal result, not an error, and sends
    // no request.
    auto result = poll_ms_login(state(), "0123456789");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, "expired");
    EXPECT_EQ(result->message, "Sign-in session expired.");
    EXPECT_FALSE(result->account.has_value());
    EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(MsLoginTest, PassedExpiryEndsTheFlowWithoutARequest) {
    start();
    // expires_in -1 puts the expiry before kNow, so the first poll ends the flow locally without
    // asking for a token.
    std::string flow = begin(R"({"device_code":"D","user_code":"U","expires_in":-1})");
    auto result = poll_ms_login(state(), flow);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, "expired");
    EXPECT_EQ(result->message, "Device code expired");
    EXPECT_EQ(fake_.count(kTokenPath), 0u);
    EXPECT_FALSE(pending(flow));
}

TEST_F(MsLoginTest, PlatformRefusalsAreStatusesAndOnlyTheFinalOnesEndTheFlow) {
    struct Case {
        const char* answer;
        const char* status;
        const char* message;
        bool flow_stays;
    } cases[] = {
        {R"({"error":"authorization_pending"})", "pending", "authorization_pending", true},
        {R"({"error":"slow_down","error_description":"Poll less often"})", "slow_down", "Poll less often",
         true},
        {R"({"error":"Authorization_pending"})", "error", "Authorization_pending", true},
        {R"({"error":"invalid_grant","error_description":"Bad code"})", "error", "Bad code", true},
        // A service that echoes the device code does not get it shown.
        {R"({"error":"invalid_grant","error_description":"Code DEV-CODE is not valid"})", "error",
         "Code [REDACTED] is not valid", true},
        {R"({"error":"expired_token"})", "expired", "expired_token", false},
        {R"({"error":"access_denied","error_description":"The user said no"})", "denied", "The user said no",
         false},
    };
    start();
    // Each case starts a new flow. Error codes are matched exactly, so Authorization_pending
    // becomes a plain error. The message is error_description when present, else the code. Only
    // expired_token and access_denied remove the flow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string flow = begin();
        fake_.on("POST", kTokenPath, FakeResponse::json(c.answer, 400));
        auto result = poll_ms_login(state(), flow);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->message, c.message);
        EXPECT_EQ(pending(flow), c.flow_stays);
    }
    auto token_requests = fake_.requests_to(kTokenPath);
    ASSERT_FALSE(token_requests.empty());
    // The device-code grant type is percent-encoded in the poll's form body, followed by the
    // device code.
    EXPECT_EQ(token_requests[0].body,
              "client_id=client-123&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code"
              "&device_code=DEV-CODE");
}

TEST_F(MsLoginTest, FailedPollsLeaveTheFlowAndSayNothingSecret) {
    struct Case {
        FakeResponse answer;
        std::string prefix;
    } cases[] = {
        {FakeResponse::dropped(), "Network error polling Microsoft: "},
        {FakeResponse::text("not json"), "Invalid Microsoft token response: error decoding response body"},
        {FakeResponse::text(R"({"access_token":"MS-ACCESS","refresh_token":"MS-REFRESH)"),
         "Invalid Microsoft token response: error decoding response body"},
        {FakeResponse::text("{\"access_token\":\"MS-ACCESS\x01\"}"),
         "Invalid Microsoft token response: error decoding response body"},
        {FakeResponse::json(R"({"refresh_token":"R"})"), "Missing Microsoft access_token"},
        {FakeResponse::json(R"({"access_token":"MS-ACCESS","refresh_token":"MS-REFRESH"})"),
         std::string(kXboxAuthFailed)},
    };
    start();
    // The user-authenticate step is scripted to fail, so a token answer that parses still ends in
    // kXboxAuthFailed.
    fake_.on("POST", "/xbl/user/authenticate", FakeResponse::json(R"({"XErr":1})"));
    std::string flow = begin();
    for (Case& c : cases) {
        fake_.on("POST", kTokenPath, c.answer);
        auto result = poll_ms_login(state(), flow);
        ASSERT_FALSE(result.ok()) << c.prefix;
        EXPECT_EQ(result.error().substr(0, c.prefix.size()), c.prefix) << result.error();
        for (const char* secret : {"DEV-CODE", "MS-ACCESS", "MS-REFRESH"}) {
            EXPECT_EQ(result.error().find(secret), std::string::npos) << result.error();
        }
        // None of these failures removes the flow, so the page can poll again.
        EXPECT_TRUE(pending(flow));
    }
    EXPECT_TRUE(state().accounts.lock()->empty());
    EXPECT_TRUE(state().sessions.lock()->empty());
}

TEST_F(MsLoginTest, SuccessReplacesTheSameProfileActivatesAndCaches) {
    // Two Microsoft records share PROFILE-U. An offline record with the same uuid text is not
    // treated as the same profile.
    start({microsoft_account("ms-old0000001", "PROFILE-U"), offline_account("offline-1", "Alex", "PROFILE-U"),
           microsoft_account("ms-other00002", "PROFILE-V"), microsoft_account("ms-old0000003", "PROFILE-U")});
    // A flow begun earlier must survive when another flow succeeds.
    std::string other_flow = begin();
    std::string flow = begin();
    fake_.on(
        "POST", kTokenPath,
        FakeResponse::json(R"({"access_token":"MS-ACCESS","refresh_token":"MS-REFRESH","expires_in":3600})"));
    script_game_services(profile("PROFILE-U", "Steve"));

    auto result = poll_ms_login(state(), flow);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->status, "success");
    EXPECT_FALSE(result->message.has_value());
    ASSERT_TRUE(result->account.has_value());
    const AccountView& view = *result->account;
    EXPECT_EQ(view.username, "Steve");
    EXPECT_EQ(view.token_status, "valid");

    {
        auto accounts = state().accounts.lock();
        // Both PROFILE-U Microsoft records are dropped and the new one is appended last under a
        // new id. The other records keep their order.
        ASSERT_EQ(accounts->size(), 3u);
        EXPECT_EQ((*accounts)[0].id, "offline-1");
        EXPECT_EQ((*accounts)[1].id, "ms-other00002");
        EXPECT_EQ((*accounts)[2].id, view.id);
        EXPECT_EQ(unprotect((*accounts)[2].refresh_encrypted), "MS-REFRESH");
    }
    EXPECT_EQ(state().settings.lock()->active_account_id, view.id);
    {
        auto sessions = state().sessions.lock();
        ASSERT_EQ(sessions->count(view.id), 1u);
        EXPECT_EQ(sessions->at(view.id).access_token, "MC-TOKEN");
    }
    json stored = read_store("accounts.json");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2]["id"], view.id);
    EXPECT_EQ(stored[2]["uuid"], "PROFILE-U");
    EXPECT_EQ(read_store("settings.json")["activeAccountId"], view.id);

    // The flow is over; the other one goes on.
    EXPECT_FALSE(pending(flow));
    EXPECT_TRUE(pending(other_flow));
    // The finished flow is now unknown, so polling it again answers like a flow that was never
    // issued.
    auto again = poll_ms_login(state(), flow);
    EXPECT_EQ(again->status, "expired");
    EXPECT_EQ(again->message, "Sign-in session expired.");
}

TEST_F(MsLoginTest, SuccessWithoutRefreshTokenShowsItMissing) {
    start();
    std::string flow = begin();
    fake_.on("POST", kTokenPath, FakeResponse::json(R"({"access_token":"MS-ACCESS"})"));
    script_game_services(profile("PROFILE-U"));
    auto result = poll_ms_login(state(), flow);
    ASSERT_TRUE(result.ok()) << result.error();
    // Sign-in still succeeds without a refresh token. The record stores empty refresh text, and
    // the view reports missing.
    EXPECT_EQ(result->account->token_status, "missing");
    EXPECT_EQ(state().accounts.lock()->at(0).refresh_encrypted, "");
}

TEST_F(MsLoginTest, StoreWriteFailuresKeepTheChangeInMemory) {
    struct Case {
        const char* blocked;  // the store that cannot be written
        bool accounts_written;
        bool session_cached;
        bool made_active;
    } cases[] = {{"accounts.json", false, false, false}, {"settings.json", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        std::filesystem::remove_all(dirs_.root);
        // The root is wiped for each case and the blocked name is created as a folder before start
        // reads the stores.
        std::filesystem::create_directories(dirs_.root / c.blocked);  // a folder where the file goes
        start({offline_account("offline-1", "Alex", "X")});
        // Set only in memory, so the test can see whether the failed sign-in replaced it.
        state().settings.lock()->active_account_id = "offline-1";
        std::string flow = begin();
        fake_.on("POST", kTokenPath,
                 FakeResponse::json(R"({"access_token":"MS-ACCESS","refresh_token":"R"})"));
        script_game_services(profile("PROFILE-U"));
        auto result = poll_ms_login(state(), flow);
        ASSERT_FALSE(result.ok());
        EXPECT_FALSE(result.error().empty());
        EXPECT_FALSE(pending(flow));
        ASSERT_EQ(state().accounts.lock()->size(), 2u);
        const std::string new_id = state().accounts.lock()->at(1).id;
        EXPECT_EQ(std::filesystem::is_regular_file(dirs_.root / "accounts.json"), c.accounts_written);
        EXPECT_EQ(state().sessions.lock()->count(new_id), c.session_cached ? 1u : 0u);
        EXPECT_EQ(state().settings.lock()->active_account_id, c.made_active ? new_id : "offline-1");
    }
}

}  // namespace
}  // namespace vorn::auth::testing
