// Skin and cape textures, and equipping or hiding a cape.
#include <gtest/gtest.h>

#include "auth/skins.h"
#include "auth/texture_data.h"
#include "sign_in_fixture.h"

namespace vorn::auth::testing {
namespace {

// The path the fake serves for cape changes. Equipping (PUT) and hiding (DELETE) both go to it, so
// tests count requests against it.
constexpr const char* kCapePath = "/mc/minecraft/profile/capes/active";

class SkinsTest : public SignInTest {
  protected:
    // Builds the Microsoft account with id ms-0000000001. A non-empty path becomes a URL on the
    // fake; an empty path leaves that texture URL empty.
    Account textured(std::string skin_path, std::string cape_path) {
        Account a = microsoft_account("ms-0000000001", "PROFILE-U", protect("MS-REFRESH"));
        a.skin_url = skin_path.empty() ? "" : fake_.url(skin_path);
        a.cape_url = cape_path.empty() ? "" : fake_.url(cape_path);
        return a;
    }
    // Also adds an offline account second. It then stores a game session under the Microsoft id
    // that ends an hour after kNow, so equip_cape finds a bearer token.
    void start_signed_in(Account a) {
        start({std::move(a), offline_account("offline-1", "Alex", "X")});
        state().sessions.lock()->emplace("ms-0000000001",
                                         session("MC-SESSION", kNow + std::chrono::hours(1)));
    }
};

TEST_F(SkinsTest, TextureKindsAndDataUrls) {
    start({textured("/tex/skin", "/tex/cape")});
    fake_.on("GET", "/tex/skin", FakeResponse::bytes("SKIN"));
    fake_.on("GET", "/tex/cape", FakeResponse::text("missing", 404));
    // Only the exact kind "cape" picks the cape URL; an empty kind and "Cape" both fall back to
    // the skin. Each expected URL is the data-URL prefix plus the Base64 of the body the fake
    // serves, whatever the status.
    struct Case {
        const char* kind;
        const char* url;
    } cases[] = {
        {"skin", "data:image/png;base64,U0tJTg=="},
        {"", "data:image/png;base64,U0tJTg=="},
        {"Cape", "data:image/png;base64,U0tJTg=="},
        {"cape", "data:image/png;base64,bWlzc2luZw=="},  // an error page is encoded all the same
    };
    for (const Case& c : cases) {
        auto url = get_account_texture(state(), "ms-0000000001", c.kind);
        ASSERT_TRUE(url.ok()) << url.error();
        EXPECT_EQ(*url, c.url) << c.kind;
    }
    // An empty body still succeeds and yields the bare prefix.
    fake_.on("GET", "/tex/skin", FakeResponse::bytes(""));
    EXPECT_EQ(*get_account_texture(state(), "ms-0000000001", "skin"), "data:image/png;base64,");
}

TEST_F(SkinsTest, TextureRefusals) {
    Account local = microsoft_account("ms-local", "U2");
    local.skin_url = "file:///etc/passwd";
    start({textured("/tex/big", ""), local, offline_account("offline-1", "Alex", "X")});
    fake_.on("GET", "/tex/big", FakeResponse::bytes(std::string(kMaxTextureBytes + 1, 'x')));
    // Every refusal but the last is decided before any download: an unknown id, an empty URL
    // (offline, or a Microsoft account without a cape) and a scheme that is not http or https.
    // Only the body one byte past kMaxTextureBytes needs a fetch.
    struct Case {
        const char* id;
        const char* kind;
        const char* message;
    } cases[] = {
        {"nobody", "skin", "Account not found"},
        {"offline-1", "skin", "Texture URL is empty"},
        {"ms-0000000001", "cape", "Texture URL is empty"},
        {"ms-local", "skin", "Texture URL must be an http or https address"},
        {"ms-0000000001", "skin", "Texture is too large"},
    };
    for (const Case& c : cases) {
        auto url = get_account_texture(state(), c.id, c.kind);
        ASSERT_FALSE(url.ok()) << c.id;
        EXPECT_EQ(url.error(), c.message);
    }
    EXPECT_EQ(fake_.requests().size(), 1u);  // only the big one was asked for
}

TEST_F(SkinsTest, EquipSetsTheCapeAndStoresWhatTheServiceAnswers) {
    start_signed_in(textured("/tex/skin", ""));
    // Two capes are ACTIVE. The view takes the URL of c2, the first active one listed, and c3,
    // which has no alias, is named "Cape".
    fake_.on("PUT", kCapePath, FakeResponse::json(R"({"id":"PROFILE-U","capes":[
        {"id":"c1","alias":"Migrator","url":"http://t.invalid/c1","state":"INACTIVE"},
        {"id":"c2","alias":"Vanilla","url":"http://t.invalid/c2","state":"ACTIVE"},
        {"id":"c3","url":"http://t.invalid/c3","state":"ACTIVE"}]})"));
    auto view = equip_cape(state(), "ms-0000000001", "c2");
    ASSERT_TRUE(view.ok()) << view.error();
    auto requests = fake_.requests_to(kCapePath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    // The request carries the session token as a bearer and names the chosen cape in a JSON body.
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer MC-SESSION");
    EXPECT_EQ(requests[0].body, R"({"capeId":"c2"})");

    EXPECT_EQ(view->cape_url, "http://t.invalid/c2");
    ASSERT_EQ(view->capes.size(), 3u);
    EXPECT_EQ(view->capes[2].name, "Cape");
    // The whole cape list is written to accounts.json with its active flags, and the skin URL set
    // earlier is kept.
    json stored = read_store("accounts.json")[0];
    EXPECT_EQ(stored["capeUrl"], "http://t.invalid/c2");
    EXPECT_EQ(stored["capes"].size(), 3u);
    EXPECT_EQ(stored["capes"][1]["active"], true);
    EXPECT_EQ(stored["skinUrl"], fake_.url("/tex/skin"));
}

TEST_F(SkinsTest, HidingAndOddAnswers) {
    struct Case {
        const char* cape_id;
        const char* method;
        FakeResponse answer;
    } cases[] = {
        {"none", "DELETE", FakeResponse::json(R"({"capes":[{"id":"c1","url":"u","state":"INACTIVE"}]})")},
        {"", "DELETE", FakeResponse::text("not json")},
        {"None", "PUT", FakeResponse::json(R"({"capes":{"id":"c1"}})")},
    };
    // "none" and an empty id hide the cape with DELETE, while "None" is not matched and goes out
    // as a PUT. Each round starts from an active old cape. Even an answer that is not JSON, or
    // whose capes field is not an array, is a success that leaves no cape URL, in the view and in
    // state alike.
    for (Case& c : cases) {
        SCOPED_TRACE(c.cape_id);
        Account a = textured("", "");
        a.cape_url = "http://t.invalid/old";
        a.capes = {CapeInfo{"c1", "Old", "http://t.invalid/old", true}};
        start_signed_in(a);
        // start_signed_in restarts the state for each round, and clearing the log keeps
        // requests_to counting only this round's call.
        fake_.clear_log();
        fake_.on(c.method, kCapePath, c.answer);
        auto view = equip_cape(state(), "ms-0000000001", c.cape_id);
        ASSERT_TRUE(view.ok()) << view.error();
        auto requests = fake_.requests_to(kCapePath);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        if (std::string(c.method) == "PUT") {
            EXPECT_EQ(requests[0].body, R"({"capeId":"None"})");
        }
        EXPECT_EQ(view->cape_url, "");
        EXPECT_EQ(state().accounts.lock()->at(0).cape_url, "");
    }
}

TEST_F(SkinsTest, RefusalsLeaveTheAccountAlone) {
    Account a = textured("", "");
    a.cape_url = "http://t.invalid/old";
    start_signed_in(a);
    fake_.on("PUT", kCapePath, FakeResponse::text(std::string("bad \xff cape; token MC-SESSION"), 400));
    auto view = equip_cape(state(), "ms-0000000001", "c9");
    ASSERT_FALSE(view.ok());
    // The service's text reaches the error with the bad byte turned into a replacement character
    // and the token replaced by [REDACTED]. The stored cape URL stays as it was.
    EXPECT_EQ(view.error(), "Mojang rejected cape change: bad \xEF\xBF\xBD cape; token [REDACTED]");
    EXPECT_EQ(state().accounts.lock()->at(0).cape_url, "http://t.invalid/old");

    // Offline accounts are refused before any request, so the count on kCapePath stays at the one
    // PUT above.
    auto offline = equip_cape(state(), "offline-1", "c1");
    ASSERT_FALSE(offline.ok());
    EXPECT_EQ(offline.error(), "Sign in with Microsoft to equip capes.");
    EXPECT_EQ(fake_.count(kCapePath), 1u);
}

TEST_F(SkinsTest, BearerTokenDoesNotFollowARedirectToAnotherOrigin) {
    start_signed_in(textured("", ""));
    test::FakeServices elsewhere;
    elsewhere.on("DELETE", "/capes", FakeResponse::json(R"({"capes":[]})"));
    // elsewhere runs on its own origin, and a 307 from fake_ points the DELETE at it.
    fake_.on("DELETE", kCapePath, FakeResponse::redirect(elsewhere.url("/capes"), 307));
    auto view = equip_cape(state(), "ms-0000000001", "none");
    ASSERT_TRUE(view.ok()) << view.error();
    ASSERT_EQ(elsewhere.requests().size(), 1u);
    // The DELETE is followed to the other origin, but without the Authorization header.
    EXPECT_FALSE(elsewhere.requests()[0].has_header("Authorization"));

    // A request body is not carried to another origin either.
    fake_.on("PUT", kCapePath, FakeResponse::redirect(elsewhere.url("/capes"), 307));
    auto put = equip_cape(state(), "ms-0000000001", "c1");
    ASSERT_FALSE(put.ok());
    EXPECT_EQ(put.error(), "redirect of a request body to another origin refused");
    // The PUT is not followed at all, so elsewhere still has only the DELETE.
    EXPECT_EQ(elsewhere.requests().size(), 1u);
}

}  // namespace
}  // namespace vorn::auth::testing
