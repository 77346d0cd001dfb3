// Reading the identity platform's and the Xbox and game services' answers, without any request.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "auth/device_code.h"
#include "auth/ms_identity.h"
#include "auth/xbox_answers.h"

namespace vorn::auth {
namespace {

// Parses a literal answer so each reader below sees the same JSON value the service would send.
Json J(std::string_view text) {
    return Json::parse(text);
}

// Only a JSON integer of 6 or more replaces the default of 5. Floats such as 10.0 and 1e1, a
// quoted "9", negative numbers and a non-object answer all give 5, and so do 0 through 5.
TEST(DeviceCodeAnswer, IntervalIsTheServicesWholeNumberOfSixOrMoreElseFive) {
    struct Case {
        const char* answer;
        std::uint64_t interval;
    } cases[] = {
        {R"({"interval":0})", 5},
        {R"({"interval":5})", 5},
        {R"({})", 5},
        {R"({"interval":-1})", 5},
        {R"({"interval":10.0})", 5},
        {R"({"interval":"9"})", 5},
        {R"({"interval":1e1})", 5},
        {R"({"interval":6})", 6},
        {R"({"interval":30})", 30},
        {R"([6])", 5},
    };
    // The answer text is streamed on failure so that the failing case can be identified.
    for (const Case& c : cases) EXPECT_EQ(device_code_interval(J(c.answer)), c.interval) << c.answer;
}

// lifetime_at returns the default when the key is missing, holds a float or a string, or does not
// fit in 64 signed bits. An integer that does fit is clamped to plus or minus kMaxLifetimeSeconds,
// so INT64_MAX becomes kMaxLifetimeSeconds. A small negative such as -1 passes through unchanged.
TEST(DeviceCodeAnswer, LifetimeIsAnIntegerClampedBeforeAnyDateArithmetic) {
    struct Case {
        const char* answer;
        std::int64_t lifetime;
    } cases[] = {
        {R"({})", 900},
        {R"({"expires_in":-1})", -1},
        {R"({"expires_in":1800})", 1800},
        {R"({"expires_in":1800.5})", 900},
        {R"({"expires_in":"1800"})", 900},
        {R"({"expires_in":9223372036854775807})", kMaxLifetimeSeconds},
        {R"({"expires_in":-9223372036854775808})", -kMaxLifetimeSeconds},
        {R"({"expires_in":9223372036854775808})", 900},  // beyond 64 signed bits: the default
        {R"({"expires_in":1e300})", 900},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lifetime_at(J(c.answer), "expires_in", 900), c.lifetime) << c.answer;
}

// The answer has no verification_uri, so the fixed device login page is used. The interval of 7 is
// at least 6, so it is kept.
TEST(DeviceCodeAnswer, ReadsCodesAndFallsBackToTheDeviceLoginPage) {
    auto grant =
        read_device_code_answer(J(R"({"device_code":"DC","user_code":"UC","interval":7,"expires_in":600})"));
    ASSERT_TRUE(grant.ok()) << grant.error();
    EXPECT_EQ(grant->device_code, "DC");
    EXPECT_EQ(grant->user_code, "UC");
    EXPECT_EQ(grant->verification_uri, kDeviceLoginPage);
    EXPECT_EQ(grant->interval, 7u);
    EXPECT_EQ(grant->lifetime_seconds, 600);
}

// A string "error" always makes a refusal of the form "code: description", even when both codes
// are present; a missing description leaves nothing after the colon. A non-string error is ignored
// and the field checks run instead. device_code is checked before user_code, and a non-string code
// counts as missing.
TEST(DeviceCodeAnswer, Refusals) {
    struct Case {
        const char* answer;
        const char* message;
    } cases[] = {
        {R"({"error":"invalid_client","device_code":"DC","user_code":"UC"})", "invalid_client: "},
        {R"({"error":"unauthorized_client","error_description":"AADSTS70002: nope"})",
         "unauthorized_client: AADSTS70002: nope"},
        {R"({"error":7,"user_code":"UC"})", "Missing device_code"},
        {R"(["DC","UC"])", "Missing device_code"},
        {R"({"device_code":"DC"})", "Missing user_code"},
        {R"({"device_code":"DC","user_code":5})", "Missing user_code"},
    };
    for (const Case& c : cases) {
        auto grant = read_device_code_answer(J(c.answer));
        ASSERT_FALSE(grant.ok()) << c.answer;
        EXPECT_EQ(grant.error(), c.message);
    }
}

// Error codes are matched with exact case: authorization_pending, slow_down, expired_token and
// access_denied map to their statuses, and any other code maps to "error". The message is the
// description whenever the key exists, even if it is empty; otherwise it is the code.
TEST(DeviceTokenAnswer, PlatformErrorsBecomeStatuses) {
    struct Case {
        const char* answer;
        const char* status;
        const char* message;
    } cases[] = {
        {R"({"error":"authorization_pending"})", "pending", "authorization_pending"},
        {R"({"error":"slow_down","error_description":"Slow down"})", "slow_down", "Slow down"},
        {R"({"error":"expired_token","error_description":"Gone"})", "expired", "Gone"},
        {R"({"error":"access_denied"})", "denied", "access_denied"},
        {R"({"error":"Authorization_Pending"})", "error", "Authorization_Pending"},
        {R"({"error":"invalid_grant","error_description":""})", "error", ""},
    };
    for (const Case& c : cases) {
        auto answer = read_device_token_answer(J(c.answer));
        ASSERT_TRUE(answer.ok()) << c.answer;
        // A recognised platform error is still an ok answer, holding a PollStatus alternative
        // instead of tokens.
        auto* status = std::get_if<PollStatus>(&*answer);
        ASSERT_NE(status, nullptr) << c.answer;
        EXPECT_EQ(status->status, c.status);
        EXPECT_EQ(status->message, c.message);
    }
}

// With only an access token, the refresh token is empty and the lifetime falls back to 3600
// seconds.
TEST(DeviceTokenAnswer, TokensWithDefaultsAndMissingAccessToken) {
    auto answer = read_device_token_answer(J(R"({"access_token":"AT"})"));
    ASSERT_TRUE(answer.ok());
    auto tokens = std::get<MicrosoftTokens>(*answer);
    EXPECT_EQ(tokens.access_token, "AT");
    EXPECT_EQ(tokens.refresh_token, "");
    EXPECT_EQ(tokens.lifetime_seconds, 3600);

    // A non-string error, an array and a null token are not poll statuses; each is the missing
    // access_token failure.
    for (const char* text : {R"({"error":5})", R"([])", R"({"access_token":null})"}) {
        auto missing = read_device_token_answer(J(text));
        ASSERT_FALSE(missing.ok()) << text;
        EXPECT_EQ(missing.error(), "Missing Microsoft access_token");
    }
}

// The reader is given the refresh token that was sent. Failures are prefixed "Microsoft refresh
// failed: " followed by the description if present, else the code. Every occurrence of the sent
// token in that text becomes [REDACTED].
TEST(RefreshAnswer, ErrorsAndKeptRefreshToken) {
    struct Case {
        const char* answer;
        const char* message;
    } cases[] = {
        {R"({"error":"X"})", "Microsoft refresh failed: X"},
        {R"({"error":"X","error_description":""})", "Microsoft refresh failed: "},
        {R"({"error":"X","error_description":"Token revoked"})", "Microsoft refresh failed: Token revoked"},
        // A service that echoes the request does not get the refresh token shown to the player.
        {R"({"error":"X","error_description":"bad grant OLD-TOKEN, OLD-TOKEN"})",
         "Microsoft refresh failed: bad grant [REDACTED], [REDACTED]"},
        {R"({"refresh_token":"R"})", "Refresh missing access_token"},
        {R"("AT")", "Refresh missing access_token"},
    };
    for (const Case& c : cases) {
        auto tokens = read_refresh_answer(J(c.answer), "OLD-TOKEN");
        ASSERT_FALSE(tokens.ok()) << c.answer;
        EXPECT_EQ(tokens.error(), c.message);
    }
    // A non-string refresh_token keeps the token that was sent, while a string one replaces it.
    auto kept = read_refresh_answer(J(R"({"access_token":"AT","refresh_token":7,"expires_in":5400})"), "OLD");
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept->refresh_token, "OLD");
    EXPECT_EQ(kept->lifetime_seconds, 5400);
    auto fresh = read_refresh_answer(J(R"({"access_token":"AT","refresh_token":"NEW"})"), "OLD");
    EXPECT_EQ(fresh->refresh_token, "NEW");
}

// The base tolerates a trailing slash, and the tenant is encoded as a single path segment before
// "/oauth2/v2.0/" and the endpoint name. "/", "?", "=", "#", "%" and space are escaped, while
// letters, digits, "-", "_", "~" and "." stay. The whole segment ".." becomes "%2E%2E", although
// dots inside a longer segment such as "../evil" remain.
TEST(IdentityEndpoint, TenantIsOnePercentEncodedSegment) {
    EXPECT_EQ(identity_endpoint("https://login.example", "consumers", "token"),
              "https://login.example/consumers/oauth2/v2.0/token");
    EXPECT_EQ(identity_endpoint("http://127.0.0.1:5000/ms/", "../evil?x=1#f", "devicecode"),
              "http://127.0.0.1:5000/ms/..%2Fevil%3Fx%3D1%23f/oauth2/v2.0/devicecode");
    EXPECT_EQ(percent_encode_segment(".."), "%2E%2E");
    EXPECT_EQ(percent_encode_segment("a b%c~d_e-f.g"), "a%20b%25c~d_e-f.g");
    EXPECT_EQ(percent_encode_segment(""), "");
}

// Four bodies are tried in this order, and dump() writes their keys sorted. Attempt 0 uses an RPS
// ticket "d=" with contract version 2; attempt 1 uses proof of possession with an "opt:" device id
// and version 2. Attempt 2 uses ticket "t=" with version 1, and attempt 3 repeats the first body
// with no contract version.
TEST(XboxAttempts, FourBodiesInOrderWithSortedKeysAndRealSiteAndRelyingParty) {
    auto attempts = xbox_auth_attempts("MSAT", "0b9f2c1e-1111-4222-8333-444455556666");
    ASSERT_EQ(attempts.size(), 4u);
    const std::string rps_d =
        R"({"Properties":{"AuthMethod":"RPS","RpsTicket":"d=MSAT","SiteName":"user.auth.xboxlive.com"},)"
        R"("RelyingParty":"http://auth.xboxlive.com","TokenType":"JWT"})";
    EXPECT_EQ(attempts[0].body.dump(), rps_d);
    EXPECT_EQ(attempts[0].contract_version, "2");
    EXPECT_EQ(
        attempts[1].body.dump(),
        R"({"Properties":{"AuthMethod":"ProofOfPossession","Claims":{"user_tokens":{"microsoft":"MSAT"}},)"
        R"("DeviceType":"Android","Id":"opt:0b9f2c1e-1111-4222-8333-444455556666","Version":"10"},)"
        R"("RelyingParty":"http://auth.xboxlive.com","TokenType":"JWT"})");
    EXPECT_EQ(attempts[1].contract_version, "2");
    EXPECT_EQ(attempts[2].body["Properties"]["RpsTicket"], "t=MSAT");
    EXPECT_EQ(attempts[2].contract_version, "1");
    EXPECT_EQ(attempts[3].body.dump(), rps_d);
    EXPECT_EQ(attempts[3].contract_version, std::nullopt);
}

// Only a non-empty string Token yields a value; an XErr alone, a non-string Token or an array
// yields nullopt.
TEST(XboxAnswers, UserTokenMustBeANonEmptyString) {
    EXPECT_EQ(read_xbox_user_token(J(R"({"Token":"T"})")), "T");
    for (const char* text : {R"({"Token":""})", R"({"Token":5})", R"({})", R"(["T"])", R"({"XErr":1})"}) {
        EXPECT_EQ(read_xbox_user_token(J(text)), std::nullopt) << text;
    }
}

// The XSTS request wraps the user token in a one-element array, with the RETAIL sandbox and the
// game services relying party.
TEST(XstsAnswers, ErrorsTokensAndUndecidedAnswers) {
    EXPECT_EQ(xsts_body("UT").dump(),
              R"({"Properties":{"SandboxId":"RETAIL","UserTokens":["UT"]},)"
              R"("RelyingParty":"rp://api.minecraftservices.com/","TokenType":"JWT"})");
    // Two known XErr codes map to fixed messages even when a Token is present. Any other
    // whole-number code is reported by its number.
    struct Refusal {
        const char* answer;
        std::string message;
    } refusals[] = {
        {R"({"XErr":2148916233})", std::string(kNoXboxProfile)},
        {R"({"XErr":2148916238,"Token":"X"})", std::string(kChildAccount)},
        {R"({"XErr":2148916235})", "Xbox XSTS error code: 2148916235"},
    };
    for (const Refusal& r : refusals) {
        auto answer = read_xsts_answer(J(r.answer));
        ASSERT_FALSE(answer.ok()) << r.answer;
        EXPECT_EQ(answer.error(), r.message);
    }
    // A negative or fractional XErr is not taken as an error. A string Token, even an empty one,
    // is accepted, and the user hash is the first xui entry's uhs string, or empty otherwise.
    struct Decided {
        const char* answer;
        const char* token;
        const char* user_hash;
    } decided[] = {
        {R"({"XErr":-5,"Token":"X","DisplayClaims":{"xui":[{"uhs":"H"}]}})", "X", "H"},
        {R"({"XErr":1.5,"Token":"","DisplayClaims":{"xui":[{"uhs":"H"},{"uhs":"I"}]}})", "", "H"},
        {R"({"Token":"X","DisplayClaims":{"xui":[]}})", "X", ""},
        {R"({"Token":"X","DisplayClaims":{"xui":["H"]}})", "X", ""},
        {R"({"Token":"X","DisplayClaims":{"xui":{"uhs":"H"}}})", "X", ""},
        {R"({"Token":"X","DisplayClaims":{"xui":[{"uhs":5}]}})", "X", ""},
        {R"({"Token":"X"})", "X", ""},
    };
    for (const Decided& d : decided) {
        auto answer = read_xsts_answer(J(d.answer));
        ASSERT_TRUE(answer.ok()) << d.answer;
        auto* token = std::get_if<XstsToken>(&*answer);
        ASSERT_NE(token, nullptr) << d.answer;
        EXPECT_EQ(token->token, d.token);
        EXPECT_EQ(token->user_hash, d.user_hash);
    }
    // A non-string Token, a quoted XErr, an array or null is neither a refusal nor a token, so the
    // answer is XstsTryNext.
    for (const char* text : {R"({"Token":5})", R"({"XErr":"2148916233"})", R"([])", R"(null)"}) {
        auto answer = read_xsts_answer(J(text));
        ASSERT_TRUE(answer.ok()) << text;
        EXPECT_TRUE(std::holds_alternative<XstsTryNext>(*answer)) << text;
    }
}

// The identity token is "XBL3.0 x=" followed by the user hash, ";" and the XSTS token. An empty
// access_token is accepted, and a missing or fractional expires_in gives 3600.
TEST(MinecraftLoginAnswer, AccessTokenAndLifetime) {
    EXPECT_EQ(minecraft_login_body("H", "X").dump(), R"({"identityToken":"XBL3.0 x=H;X"})");
    auto empty = read_minecraft_login(J(R"({"access_token":""})"));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->access_token, "");
    EXPECT_EQ(empty->lifetime_seconds, 3600);
    EXPECT_EQ(read_minecraft_login(J(R"({"access_token":"A","expires_in":86400})"))->lifetime_seconds, 86400);
    EXPECT_EQ(read_minecraft_login(J(R"({"access_token":"A","expires_in":3600.5})"))->lifetime_seconds, 3600);
    // A null or missing access_token, or an answer that is not an object, fails with the fixed
    // message.
    for (const char* text : {R"({"access_token":null})", R"({})", R"("A")"}) {
        auto login = read_minecraft_login(J(text));
        ASSERT_FALSE(login.ok());
        EXPECT_EQ(login.error(), kNoMinecraftAccessToken);
    }
}

// The skin URL is s2, from the first entry whose state is "ACTIVE", and the cape URL is u2, from
// the first active cape. A cape's name is its alias whenever the key exists, even if empty;
// otherwise its name, otherwise "Cape". A non-object entry still yields a cape with empty id and
// url.
TEST(ProfileAnswer, SkinChoiceNamesAndCapes) {
    auto profile = read_minecraft_profile(J(R"({
        "id":"abc","name":"Steve",
        "skins":[{"state":"INACTIVE","url":"s1"},{"state":"ACTIVE","url":"s2"},{"state":"ACTIVE","url":"s3"}],
        "capes":[{"id":"c1","alias":"","name":"Named","url":"u1","state":"INACTIVE"},
                 {"id":"c2","url":"u2","state":"ACTIVE"},
                 {"id":"c3","name":"Third","url":"u3","state":"ACTIVE"},
                 "plain"]})"));
    EXPECT_EQ(profile.id, "abc");
    EXPECT_EQ(profile.name, "Steve");
    EXPECT_EQ(profile.skin_url, "s2");
    ASSERT_EQ(profile.capes.size(), 4u);
    EXPECT_EQ(profile.capes[0].name, "");  // an empty alias wins over the name
    EXPECT_FALSE(profile.capes[0].active);
    EXPECT_EQ(profile.capes[1].name, "Cape");
    EXPECT_TRUE(profile.capes[1].active);
    EXPECT_EQ(profile.capes[2].name, "Third");
    EXPECT_EQ(profile.capes[3].id, "");
    EXPECT_EQ(profile.capes[3].name, "Cape");
    EXPECT_EQ(profile.capes[3].url, "");
    EXPECT_EQ(profile.cape_url, "u2");

    // These cases cover the edges of the skin choice: lowercase "active" on the first entry yields
    // s1. "ACTIVE " with a trailing space yields nothing, and an empty or non-array list gives an
    // empty URL.
    struct Case {
        const char* answer;
        const char* skin_url;
    } skins[] = {
        {R"({"skins":[{"state":"active","url":"s1"},{"url":"s2"}]})", "s1"},
        {R"({"skins":[5,{"state":"ACTIVE ","url":"s2"}]})", ""},
        {R"({"skins":[]})", ""},
        {R"({"skins":{"url":"s"}})", ""},
    };
    for (const Case& c : skins)
        EXPECT_EQ(read_minecraft_profile(J(c.answer)).skin_url, c.skin_url) << c.answer;

    // A non-object profile gives an empty id, the name "Player", no capes and no cape URL.
    auto bare = read_minecraft_profile(J("[1,2]"));
    EXPECT_EQ(bare.id, "");
    EXPECT_EQ(bare.name, "Player");
    EXPECT_TRUE(bare.capes.empty());
    EXPECT_EQ(bare.cape_url, "");
}

}  // namespace
}  // namespace vorn::auth
