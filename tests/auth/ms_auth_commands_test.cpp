// The sign-in commands as the page calls them: names, argument keys and the JSON of their answers.
#include <gtest/gtest.h>

#include "app/command_registry.h"
#include "lib/dispatcher.h"
#include "lib/worker_pool.h"
#include "sign_in_fixture.h"

namespace vorn::auth::testing {
namespace {

// Builds a dispatcher over the fixture's state with a two-worker pool and registers the sign-in
// commands, so the test calls them by name with JSON argument text.
class MsAuthCommandsTest : public SignInTest {
  protected:
    void SetUp() override {
        SignInTest::SetUp();
        start();
        dispatcher_ = std::make_unique<Dispatcher>(state_, std::make_shared<WorkerPool>(2));
        register_ms_auth_commands(*dispatcher_);
    }
    CommandReply call(const std::string& name, const std::string& args) {
        return dispatcher_->call_now(name, args);
    }
    std::unique_ptr<Dispatcher> dispatcher_;
};

TEST_F(MsAuthCommandsTest, SignInThroughTheDispatcher) {
    fake_.on(
        "POST", "/ms/consumers/oauth2/v2.0/devicecode",
        FakeResponse::json(
            R"({"device_code":"D","user_code":"U-1","verification_uri":"https://v.invalid","interval":5})"));
    auto begun = call("begin_ms_login", "{}");
    ASSERT_TRUE(begun.ok) << begun.body;
    json info = json::parse(begun.body);
    std::string flow = info["flowId"];
    // The flow id is random, so the expected body is built around the one returned. The keys are
    // camelCase in a fixed order.
    EXPECT_EQ(begun.body, R"({"flowId":")" + flow +
                              R"(","userCode":"U-1","verificationUri":"https://v.invalid","interval":5})");

    fake_.on("POST", "/ms/consumers/oauth2/v2.0/token",
             FakeResponse::json(R"({"error":"authorization_pending"})"));
    auto pending = call("poll_ms_login", json{{"flowId", flow}}.dump());
    ASSERT_TRUE(pending.ok) << pending.body;
    // A pending poll is a successful reply. Its status is pending, its message is the platform's
    // error code and its account is null.
    EXPECT_EQ(pending.body, R"({"status":"pending","message":"authorization_pending","account":null})");

    fake_.on("POST", "/ms/consumers/oauth2/v2.0/token",
             FakeResponse::json(R"({"access_token":"A","refresh_token":"R"})"));
    script_game_services(profile("PROFILE-U", "Steve"));
    auto done = call("poll_ms_login", json{{"flowId", flow}}.dump());
    ASSERT_TRUE(done.ok) << done.body;
    json result = json::parse(done.body);
    EXPECT_EQ(result["status"], "success");
    EXPECT_TRUE(result["message"].is_null());
    EXPECT_EQ(result["account"]["username"], "Steve");
    EXPECT_EQ(result["account"]["tokenStatus"], "valid");
    // The account view leaves out both the encrypted refresh token and the game access token.
    EXPECT_FALSE(result["account"].contains("refreshEncrypted"));
    EXPECT_EQ(done.body.find("MC-TOKEN"), std::string::npos);

    // A missing, numeric or null flowId is refused, and the message names the key.
    for (const char* args : {"{}", R"({"flowId":5})", R"({"flowId":null})"}) {
        auto rejected = call("poll_ms_login", args);
        EXPECT_FALSE(rejected.ok) << args;
        EXPECT_NE(rejected.body.find("flowId"), std::string::npos) << rejected.body;
    }
    // equip_cape and get_account_texture called with only part of their arguments also fail.
    EXPECT_FALSE(call("equip_cape", R"({"accountId":"x"})").ok);
    EXPECT_FALSE(call("get_account_texture", R"({"kind":"skin"})").ok);
}

}  // namespace
}  // namespace vorn::auth::testing
