// The Xbox Live, XSTS and game-services chain against scripted fakes, one answer per request.
#include <gtest/gtest.h>

#include <limits>

#include "auth/xbox_auth.h"
#include "model/time_text.h"
#include "sign_in_fixture.h"

namespace vorn::auth::testing {
namespace {

class XboxAuthTest : public SignInTest {
  protected:
    // Starts the fixture's state before each test, since the chain reads it through context().
    void SetUp() override {
        SignInTest::SetUp();
        start();
    }
    // Runs the chain with a fixed Microsoft access token; a test can vary the refresh token and
    // its lifetime.
    Result<MinecraftSignIn> run(std::string_view refresh = "MS-REFRESH", std::int64_t ms_expires_in = 3600) {
        return login_xbox_minecraft(context(), "MS-ACCESS", refresh, ms_expires_in);
    }
};

TEST_F(XboxAuthTest, BuildsAccountAndSessionFromTheProfile) {
    // Scripts every step of the chain with default answers; tests then override single routes with
    // on or on_sequence.
    script_game_services(profile("0123abcd", "Alex"));
    auto result = run();
    ASSERT_TRUE(result.ok()) << result.error();
    const Account& a = result->account;
    EXPECT_EQ(a.id.substr(0, 3), "ms-");
    EXPECT_EQ(a.id.size(), 13u);
    // The account id is "ms-" followed by ten lowercase hex digits.
    EXPECT_EQ(a.id.find_first_not_of("0123456789abcdef", 3), std::string::npos);
    EXPECT_EQ(a.username, "Alex");
    EXPECT_EQ(a.uuid, "0123abcd");
    EXPECT_EQ(a.type, "microsoft");
    // The refresh token is stored only in protected form, and unprotecting it gives the original
    // back.
    EXPECT_NE(a.refresh_encrypted, "MS-REFRESH");
    EXPECT_EQ(unprotect(a.refresh_encrypted), "MS-REFRESH");
    // The longer lifetime (86400 from the game services) less one minute.
    EXPECT_EQ(a.expires_at, format_rfc3339(kNow + std::chrono::seconds(86340)));
    EXPECT_EQ(a.skin_url, "http://textures.invalid/skin");
    EXPECT_EQ(a.cape_url, "http://textures.invalid/c1");
    ASSERT_EQ(a.capes.size(), 1u);
    EXPECT_EQ(a.capes[0].name, "Migrator");

    const GameSession& s = result->session;
    EXPECT_EQ(s.username, "Alex");
    EXPECT_EQ(s.uuid, "0123abcd");
    EXPECT_EQ(s.access_token, "MC-TOKEN");
    // The session and the account share the same end time, kNow plus 86340 seconds.
    EXPECT_EQ(s.expires_at, kNow + std::chrono::seconds(86340));
    EXPECT_TRUE(s.is_microsoft);

    // What the services check themselves stays the real value although the origin is a loopback fake.
    auto xbl = fake_.requests_to("/xbl/user/authenticate");
    ASSERT_EQ(xbl.size(), 1u);
    EXPECT_EQ(xbl[0].header("Accept"), "application/json");
    EXPECT_EQ(xbl[0].header("x-xbl-contract-version"), "2");
    auto xbl_body = json::parse(xbl[0].body);
    // The site name and relying party are fixed values, and the ticket is the Microsoft access
    // token after "d=".
    EXPECT_EQ(xbl_body["Properties"]["SiteName"], "user.auth.xboxlive.com");
    EXPECT_EQ(xbl_body["Properties"]["RpsTicket"], "d=MS-ACCESS");
    EXPECT_EQ(xbl_body["RelyingParty"], "http://auth.xboxlive.com");
    auto xsts = fake_.requests_to("/xsts/xsts/authorize");
    ASSERT_EQ(xsts.size(), 1u);
    // The XSTS body carries the user token from the first step, with its keys in a fixed order.
    EXPECT_EQ(xsts[0].body, R"({"Properties":{"SandboxId":"RETAIL","UserTokens":["XBL-USER"]},)"
                            R"("RelyingParty":"rp://api.minecraftservices.com/","TokenType":"JWT"})");
    auto login = fake_.requests_to("/mc/authentication/login_with_xbox");
    ASSERT_EQ(login.size(), 1u);
    // The identity token joins the user hash and the XSTS token as "XBL3.0 x=<hash>;<token>".
    EXPECT_EQ(login[0].body, R"({"identityToken":"XBL3.0 x=UHS1;XSTS-TOKEN"})");
    auto profile_requests = fake_.requests_to("/mc/minecraft/profile");
    ASSERT_EQ(profile_requests.size(), 1u);
    // The profile is fetched with the game token from the login answer as the bearer.
    EXPECT_EQ(profile_requests[0].header("Authorization"), "Bearer MC-TOKEN");
}

TEST_F(XboxAuthTest, TriesTheFourXboxAttemptsInOrder) {
    script_game_services(profile("u1"));
    // An empty token, an error page and a cut-off body each count as a failed attempt. The chain
    // moves on after each one until the fourth answer gives XBL-4, which XSTS then receives.
    fake_.on_sequence(
        "POST", "/xbl/user/authenticate",
        {FakeResponse::json(R"({"Token":""})"), FakeResponse::text("<html>busy</html>", 503),
         FakeResponse::cut_off(R"({"Token":"XBL-3"})"), FakeResponse::json(R"({"Token":"XBL-4"})")});
    auto result = run();
    ASSERT_TRUE(result.ok()) << result.error();
    auto xbl = fake_.requests_to("/xbl/user/authenticate");
    ASSERT_EQ(xbl.size(), 4u);
    // Contract versions run 2, 2, 1 and then no header at all.
    const char* versions[] = {"2", "2", "1"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(xbl[i].header("x-xbl-contract-version"), versions[i]) << i;
    EXPECT_FALSE(xbl[3].has_header("x-xbl-contract-version"));
    EXPECT_EQ(json::parse(xbl[0].body)["Properties"]["RpsTicket"], "d=MS-ACCESS");
    // The second attempt proves possession with the access token as a claim. Its Id is 40
    // characters long: a 4-character prefix plus 36.
    auto proof = json::parse(xbl[1].body)["Properties"];
    EXPECT_EQ(proof["AuthMethod"], "ProofOfPossession");
    EXPECT_EQ(proof["Claims"]["user_tokens"]["microsoft"], "MS-ACCESS");
    EXPECT_EQ(proof["Id"].get<std::string>().size(), 4u + 36u);
    // The third attempt uses "t=" as the ticket prefix, and the fourth goes back to "d=".
    EXPECT_EQ(json::parse(xbl[2].body)["Properties"]["RpsTicket"], "t=MS-ACCESS");
    EXPECT_EQ(json::parse(xbl[3].body)["Properties"]["RpsTicket"], "d=MS-ACCESS");
    EXPECT_EQ(json::parse(fake_.requests_to("/xsts/xsts/authorize")[0].body)["Properties"]["UserTokens"][0],
              "XBL-4");
}

TEST_F(XboxAuthTest, XboxLiveThatNeverAnswersEndsBeforeXsts) {
    script_game_services(profile("u1"));
    // When every attempt is dropped, all four are still tried, and the chain then fails before
    // XSTS is asked.
    fake_.on("POST", "/xbl/user/authenticate", FakeResponse::dropped());
    auto result = run();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), kXboxAuthFailed);
    EXPECT_EQ(fake_.count("/xbl/user/authenticate"), 4u);
    EXPECT_EQ(fake_.count("/xsts/xsts/authorize"), 0u);
}

TEST_F(XboxAuthTest, XstsVersionsAndRefusals) {
    // A decisive XSTS answer needs a token and at least one user hash under DisplayClaims.xui.
    const std::string ok = R"({"Token":"XSTS","DisplayClaims":{"xui":[{"uhs":"H"}]}})";
    // Child account and missing Xbox profile both end after one request, whatever answers follow.
    // Any other XErr ends the loop with its number, even under a 401. A negative XErr is treated
    // as absent. A token without a user hash stops the loop at once as a failure. Unreadable
    // answers fall through versions 2, 1 and no header.
    struct Case {
        const char* name;
        std::vector<FakeResponse> answers;
        std::string error;  // empty: success
        std::size_t requests;
    } cases[] = {
        {"child account stops at once",
         {FakeResponse::json(R"({"XErr":2148916238})"), FakeResponse::json(ok)},
         std::string(kChildAccount),
         1},
        {"no Xbox profile",
         {FakeResponse::json(R"({"XErr":2148916233,"Token":"T"})")},
         std::string(kNoXboxProfile),
         1},
        {"other code",
         {FakeResponse::json(R"({"XErr":2148916227})", 401)},
         "Xbox XSTS error code: 2148916227",
         1},
        {"negative XErr is ignored",
         {FakeResponse::json(R"({"XErr":-5,"Token":"T","DisplayClaims":{"xui":[{"uhs":"H"}]}})")},
         "",
         1},
        {"token without user hash ends the loop",
         {FakeResponse::json(R"({"Token":"T","DisplayClaims":{"xui":[]}})"), FakeResponse::json(ok)},
         std::string(kXstsFailed),
         1},
        {"falls through to the last version",
         {FakeResponse::text("nope"), FakeResponse::cut_off(ok), FakeResponse::json(ok)},
         "",
         3},
        {"nothing decisive", {FakeResponse::json(R"({"Message":"x"})")}, std::string(kXstsFailed), 3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.clear_log();
        script_game_services(profile("u1"));
        fake_.on_sequence("POST", "/xsts/xsts/authorize", c.answers);
        auto result = run();
        // Success is compared as an empty error text, so one field covers both outcomes.
        EXPECT_EQ(result.ok() ? std::string() : result.error(), c.error);
        auto xsts = fake_.requests_to("/xsts/xsts/authorize");
        ASSERT_EQ(xsts.size(), c.requests);
        const char* versions[] = {"2", "1"};
        for (std::size_t i = 0; i < xsts.size() && i < 2; ++i)
            EXPECT_EQ(xsts[i].header("x-xbl-contract-version"), versions[i]);
        if (xsts.size() == 3) {
            EXPECT_FALSE(xsts[2].has_header("x-xbl-contract-version"));
        }
        // The game-services login is reached only when XSTS succeeds.
        EXPECT_EQ(fake_.count("/mc/authentication/login_with_xbox"), c.error.empty() ? 1u : 0u);
    }
}

TEST_F(XboxAuthTest, GameServicesLoginAndProfileFailures) {
    // Each case fails at the login or at the profile step. Only the start of the error is checked,
    // because the rest carries transport or parser detail.
    struct Case {
        const char* name;
        FakeResponse login;
        FakeResponse profile;
        std::string error_prefix;
    } cases[] = {
        {"login not answered", FakeResponse::dropped(), FakeResponse::json("{}"),
         "Minecraft login request failed: "},
        {"login not JSON", FakeResponse::text("oops", 500), FakeResponse::json("{}"),
         "error decoding response body"},
        {"login without end", FakeResponse::endless(std::string(64 << 10, ' ')), FakeResponse::json("{}"),
         "error reading response body: the answer is larger than 32 MiB"},
        {"login without token", FakeResponse::json(R"({"access_token":5})"), FakeResponse::json("{}"),
         std::string(kNoMinecraftAccessToken)},
        {"profile not answered", FakeResponse::json(R"({"access_token":"A"})"), FakeResponse::dropped(),
         "Failed fetching Minecraft profile: "},
        {"profile refused even with a valid body", FakeResponse::json(R"({"access_token":"A"})"),
         FakeResponse::json(profile("u1").dump(), 404), std::string(kDoesNotOwnGame)},
        {"profile not JSON", FakeResponse::json(R"({"access_token":"A"})"), FakeResponse::text("<html>"),
         "error decoding response body"},
    };
    // The endless login body arrives in 64 KiB pieces until the reader stops at 32 MiB. A profile
    // answered with 404 means the game is not owned, even when the body is a valid profile.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        script_game_services(profile("u1"));
        fake_.on("POST", "/mc/authentication/login_with_xbox", c.login);
        fake_.on("GET", "/mc/minecraft/profile", c.profile);
        auto result = run();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().substr(0, c.error_prefix.size()), c.error_prefix) << result.error();
        // None of these errors may contain the Microsoft access token.
        EXPECT_EQ(result.error().find("MS-ACCESS"), std::string::npos);
    }
}

TEST_F(XboxAuthTest, EmptyGameTokenUnderAnErrorStatusIsStillUsed) {
    script_game_services(profile("u1"));
    // The login answer's status is not checked: a string access_token, even an empty one, is used
    // under a 401.
    fake_.on("POST", "/mc/authentication/login_with_xbox", FakeResponse::json(R"({"access_token":""})", 401));
    // An empty refresh token stays empty when stored, as protect_secret passes empty text through.
    auto result = run("", 3600);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->session.access_token, "");
    EXPECT_EQ(result->account.refresh_encrypted, "");
    // The login's lifetime defaults to 3600 as well: one hour less a minute.
    EXPECT_EQ(result->session.expires_at, kNow + std::chrono::seconds(3540));
    auto profile_requests = fake_.requests_to("/mc/minecraft/profile");
    ASSERT_EQ(profile_requests.size(), 1u);
    // The header still starts with Bearer, even with nothing after it.
    EXPECT_EQ(profile_requests[0].header("Authorization").substr(0, 6), "Bearer");
}

TEST_F(XboxAuthTest, LifetimesNearTheLimitAreClampedNotOverflowed) {
    // Both lifetimes at the largest int64 are clamped to kMaxLifetimeSeconds before the minute is
    // taken off, so adding them to kNow cannot overflow.
    script_game_services(profile("u1"), std::numeric_limits<std::int64_t>::max());
    auto result = run("R", std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->session.expires_at, kNow + std::chrono::seconds(kMaxLifetimeSeconds - 60));
    // At the lowest values, each lifetime clamps to minus kMaxLifetimeSeconds and the minute is
    // still subtracted, giving kNow less kMaxLifetimeSeconds + 60 seconds.
    EXPECT_EQ(sign_in_expiry(kNow, std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::min()),
              kNow - std::chrono::seconds(kMaxLifetimeSeconds + 60));
}

}  // namespace
}  // namespace vorn::auth::testing
