// Sign-in, skins and capes through the command harness: the real binary against loopback fakes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "auth/token_protection.h"
#include "platform/key_file_protector.h"
#include "support/fake_services.h"
#include "support/harness_process.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

using nlohmann::json;
using test::FakeResponse;

// One run covers a device-code start, a poll, a skin fetch and a cape change that needs a fresh
// Minecraft token.
TEST(MsAuthHarness, DeviceCodeTexturesAndACapeChangeWithTokenRefresh) {
    testing::TempHome home;
    test::FakeServices fake;

    // A Microsoft account whose session must be refreshed before its cape can change.
    KeyFileSecretProtector protector(home.config_home() / "vorn" / "token.key");
    // value() throws if protecting fails, which ends the test before any file is written.
    std::string stored_refresh = protect_secret(protector, "MS-REFRESH").value();
    json account = {{"id", "ms-00000000aa"},
                    {"username", "Steve"},
                    {"uuid", "PROFILE-U"},
                    {"type", "microsoft"},
                    {"refreshEncrypted", stored_refresh},
                    {"skinUrl", fake.url("/tex/skin")}};
    // The settings' tenant "consumers" is the path segment every Microsoft route below uses, and
    // its client id must lead each form body.
    testing::write_file(home.data_root() / "accounts.json", json::array({account}).dump(2));
    testing::write_file(
        home.data_root() / "settings.json",
        R"({"activeAccountId":"ms-00000000aa","msClientId":"client-e2e","msTenant":"consumers"})");

    // This reply gives an interval of 2, yet begin_ms_login is expected to answer 5.
    fake.on(
        "POST", "/ms/consumers/oauth2/v2.0/devicecode",
        FakeResponse::json(R"({"device_code":"D","user_code":"WXYZ-1234","interval":2,"expires_in":900})"));
    // This route could serve a device-code poll or a refresh; the test expects exactly one request
    // here, a refresh grant.
    fake.on("POST", "/ms/consumers/oauth2/v2.0/token",
            FakeResponse::json(
                R"({"access_token":"MS-ACCESS-2","refresh_token":"MS-REFRESH-2","expires_in":3600})"));
    // The Xbox user token, then the XSTS token with its user hash, lead to the Minecraft token
    // "MC" used to change the cape.
    fake.on("POST", "/xbl/user/authenticate", FakeResponse::json(R"({"Token":"XBL"})"));
    fake.on("POST", "/xsts/xsts/authorize",
            FakeResponse::json(R"({"Token":"XSTS","DisplayClaims":{"xui":[{"uhs":"H"}]}})"));
    fake.on("POST", "/mc/authentication/login_with_xbox",
            FakeResponse::json(R"({"access_token":"MC","expires_in":86400})"));
    // The profile lists no capes, so the stored cape c1 can come only from the PUT reply below.
    fake.on("GET", "/mc/minecraft/profile",
            FakeResponse::json(json{
                {"id", "PROFILE-U"},
                {"name", "Steve"},
                {"skins", json::array({{{"state", "ACTIVE"}, {"url", fake.url("/tex/skin")}}})},
                {"capes",
                 json::array()}}.dump()));
    fake.on("PUT", "/mc/minecraft/profile/capes/active",
            FakeResponse::json(
                R"({"capes":[{"id":"c1","alias":"Pan","url":"http://t.invalid/c1","state":"ACTIVE"}]})"));
    fake.on("GET", "/tex/skin", FakeResponse::bytes("PNG!"));

    auto env = home.env();
    env.push_back({"VORN_MS_LOGIN_URL", fake.url("/ms")});
    env.push_back({"VORN_XBL_AUTH_URL", fake.url("/xbl")});
    env.push_back({"VORN_XSTS_URL", fake.url("/xsts")});
    env.push_back({"VORN_MC_SERVICES_URL", fake.url("/mc")});
    // Call 2 polls a flow id other than the one call 1 began, and is expected to report "expired"
    // with a null account.
    auto run = test::run_harness(
        VORN_BUILD_DIR "/vorn-harness",
        {R"({"id":1,"cmd":"begin_ms_login","args":{}})",
         R"({"id":2,"cmd":"poll_ms_login","args":{"flowId":"0000000000"}})",
         R"({"id":3,"cmd":"get_account_texture","args":{"accountId":"ms-00000000aa","kind":"skin"}})",
         R"({"id":4,"cmd":"equip_cape","args":{"accountId":"ms-00000000aa","capeId":"c1"}})"},
        env);
    ASSERT_EQ(run.exit_code, 0) << run.errors;

    auto begun = run.answer(1);
    ASSERT_EQ(begun["ok"], true) << begun;
    EXPECT_EQ(begun["value"]["userCode"], "WXYZ-1234");
    EXPECT_EQ(begun["value"]["interval"], 5);
    EXPECT_EQ(
        run.answer_text(2),
        R"({"id":2,"ok":true,"value":{"status":"expired","message":"Sign-in session expired.","account":null}})");
    // The skin bytes served at /tex/skin come back base64-encoded inside a PNG data URL.
    EXPECT_EQ(run.answer(3)["value"], "data:image/png;base64,UE5HIQ==");

    auto equipped = run.answer(4);
    ASSERT_EQ(equipped["ok"], true) << equipped;
    EXPECT_EQ(equipped["value"]["capeUrl"], "http://t.invalid/c1");
    EXPECT_EQ(equipped["value"]["id"], "ms-00000000aa");

    auto device = fake.requests_to("/ms/consumers/oauth2/v2.0/devicecode");
    ASSERT_EQ(device.size(), 1u);
    // rfind with start 0 equal to 0 checks that the body begins with the client id.
    EXPECT_EQ(device[0].body.rfind("client_id=client-e2e&", 0), 0u);
    auto refresh = fake.requests_to("/ms/consumers/oauth2/v2.0/token");
    ASSERT_EQ(refresh.size(), 1u);
    // The body carries the decrypted stored token MS-REFRESH, proving the harness read the
    // protected value.
    EXPECT_EQ(refresh[0].body, "client_id=client-e2e&grant_type=refresh_token&refresh_token=MS-REFRESH");
    // The cape change must use the Minecraft token from login_with_xbox.
    EXPECT_EQ(fake.requests_to("/mc/minecraft/profile/capes/active")[0].header("Authorization"), "Bearer MC");

    // The refreshed token is stored protected, never in the clear; nothing secret reached the output.
    json stored = json::parse(testing::read_file(home.data_root() / "accounts.json"));
    ASSERT_EQ(stored.size(), 1u);
    // The refresh token returned by the fake replaced the old one and is stored encrypted with the
    // same key file.
    EXPECT_EQ(unprotect_secret(protector, stored[0]["refreshEncrypted"].get<std::string>()).value(),
              "MS-REFRESH-2");
    EXPECT_EQ(stored[0]["capes"][0]["id"], "c1");
    for (const std::string& line : run.lines) {
        // "MC" is matched with its quotes, so only a JSON string equal to the token counts, not
        // other text containing those letters.
        for (const char* secret : {"MS-REFRESH", "MS-ACCESS", "XSTS", "\"MC\""}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    // Standard error must not carry the refresh token either.
    EXPECT_EQ(run.errors.find("MS-REFRESH"), std::string::npos);
}

}  // namespace
}  // namespace vorn
