/*
 * Tests the update check in three parts: which feed addresses the URL policy accepts, how version
 * strings are ordered, and how fetch_update_status and the check_updates command turn a manifest
 * from a local fake server into an UpdateCheckResult. Failures, stalls and redirects are covered
 * as well. The UpdateCheck fixture points the core's update endpoint at the fake feed, which
 * serves a manifest under one fixed path.
 */
#include "updater/update_check.h"

#include <gtest/gtest.h>

#include "model/json_io.h"
#include "support/core_fixture.h"
#include "support/fake_services.h"

namespace vorn {
namespace {

using test::FakeResponse;
using test::FakeServices;

TEST(UpdateUrlPolicy, HttpsAnywhereAndHttpOnlyOnThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"https://updates.example.com/manifest.json", true},
        {"  HTTPS://Updates.Example.com/m.json ", true},
        {"http://127.0.0.1:8080/m.json", true},
        {"HTTP://LOCALHOST/m.json", true},
        {"http://[::1]:9/m.json", true},
        {"http://127.0.0.10/m.json", false},
        {"http://localhost.evil/m.json", false},
        {"http://127.0.0.1@other-host/m.json", false},
        {"http://example.com/m.json", false},
        {"ftp://localhost/m.json", false},
        {"file:///etc/passwd", false},
        {"localhost/m.json", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        auto result = validate_update_url(url);
        EXPECT_EQ(result.ok(), allowed) << url;
        if (!allowed) {
            EXPECT_EQ(result.error(),
                      "Update URLs must use HTTPS for security (localhost HTTP is allowed only for local "
                      "testing).");
        }
    }
    // The given address is trimmed, including tabs and newlines, and the default is used only when
    // nothing is left.
    EXPECT_EQ(manifest_url("  https://a/m.json\t", "https://d/m"), "https://a/m.json");
    EXPECT_EQ(manifest_url(" \n", "https://d/m"), "https://d/m");
}

// Each pair is checked both ways, so compare_versions must be antisymmetric. Only numeric runs
// count: 1.10 beats 1.9 because 10 > 9, missing trailing parts equal zero, text without digits
// equals empty, and 1.0.0-rc1 parses as 1,0,0,1, which is above 1.0.0.
TEST(VersionOrder, NumericPartsCompareInTurn) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"1.10", "1.9", 1},     {"2.0", "2.0.0", 0},       {"abc", "", 0},
        {"1.2", "1.2.0.1", -1}, {"1.0.0-rc1", "1.0.0", 1}, {"v007", "7", 0},
        {"1.1.1", "1.1.0", 1},  {"1.0.9", "1.1.0", -1},    {"1.9999999999999999999999999.3", "1.3", 0},
    };
    for (const auto& [a, b, order] : cases) {
        EXPECT_EQ(compare_versions(a, b), order) << a << " vs " << b;
        EXPECT_EQ(compare_versions(b, a), -order) << b << " vs " << a;
    }
    // Every run of digits is a part, whatever separates them: "1.21.11+build 7" gives 1, 21, 11,
    // 7.
    EXPECT_EQ(version_number_parts("1.21.11+build 7"), (std::vector<std::uint64_t>{1, 21, 11, 7}));
    // 18446744073709551615 is the largest std::uint64_t; the next number overflows and is dropped
    // rather than wrapped, which is why 1.999…9.3 compares equal to 1.3.
    EXPECT_EQ(version_number_parts("18446744073709551615.18446744073709551616"),
              (std::vector<std::uint64_t>{18446744073709551615ull}));
}

class UpdateCheck : public ::testing::Test {
  protected:
    // The platform hook makes the fake server the default feed; feed is declared before fx, so it
    // exists when the hook runs.
    UpdateCheck()
        : fx({}, [this](Platform& platform) {
              auto endpoints = std::make_shared<ServiceEndpoints>();
              endpoints->update_feed = feed.url();
              platform.endpoints = endpoints;
          }) {}

    // Uses no explicit stall limit, unlike the calls in AServerThatStopsSendingIsGivenUp.
    UpdateCheckResult check(const std::string& address) { return fetch_update_status(fx.state(), address); }
    void serve(const std::string& body, int status = 200) {
        feed.on("GET", path, FakeResponse::json(body, status));
    }

    FakeServices feed;
    testing::CoreFixture fx;
    const std::string path = "/updates/manifest.json";
    // Upper-case hex, which the results expect trimmed and lower-cased.
    const std::string sha = std::string(64, 'A');
};

// 26.x becomes an item because 1.0.1 is newer than the installed 1.0.0, and 1.21.11 becomes one
// because it is not installed; the 1.20 entry yields no item. The launcher item (1.1.1 over the
// running 1.1.0) comes after both. A mod's file name comes from its target, not from the feed's
// fileName.
TEST_F(UpdateCheck, OffersWhatIsNewerThanWhatIsInstalled) {
    serve(R"({"releaseNotes":["Faster"],"updatedAt":"2026-03-01",
              "mods":{"26.x":{"version":"1.0.1","fileName":"anything.jar","url":"https://cdn/x","sha256":" )" +
          sha +
          R"( ","sizeBytes":5},
                      "1.21.11":{"version":"0.1","fileName":"a","url":"","parts":["https://cdn/p1","https://cdn/p2"],"sha256":"b"},
                      "1.20":{"version":"9","fileName":"a","url":"https://cdn/y","sha256":"c"}},
              "launcher":{"version":"1.1.1","url":"https://cdn/vorn","sha256":"DÄ"}})");
    // Surrounding blanks are trimmed before use, as feed_url shows.
    auto result = check("  " + feed.url(path) + " ");
    ASSERT_TRUE(result.reachable) << result.error.value_or("");
    EXPECT_EQ(result.feed_url, feed.url(path));
    EXPECT_TRUE(result.configured);
    EXPECT_TRUE(result.update_available);
    // NothingNewer shows the opposite case: mandatory is false when no item is offered, even
    // though the feed says true.
    EXPECT_TRUE(result.mandatory);  // the feed does not say
    EXPECT_EQ(result.release_notes, std::vector<std::string>{"Faster"});
    EXPECT_EQ(result.current_launcher_version, "1.1.0");
    ASSERT_EQ(result.items.size(), 3u);
    EXPECT_EQ(result.items[0].target, "1.21.11");  // not installed: always pending
    EXPECT_EQ(result.items[0].current_version, "Not installed");
    EXPECT_EQ(result.items[0].parts.size(), 2u);
    EXPECT_EQ(result.items[1], (UpdateItem{"mod",
                                           "26.x",
                                           "Vorn Visuals (26.x)",
                                           "1.0.0",
                                           "1.0.1",
                                           "VornVisuals-26.x.jar",
                                           "https://cdn/x",
                                           {},
                                           std::string(64, 'a'),
                                           5}));
    // Named after the running executable (this test binary); the item's file name stays its identifier.
    EXPECT_EQ(result.items[2].display_name, "Vorn Launcher (vorn_tests)");
    EXPECT_EQ(result.items[2].file_name, "Vorn.exe");
    EXPECT_EQ(result.items[2].sha256, "dä");  // lower-cased beyond ASCII too

    ASSERT_EQ(feed.requests().size(), 1u);
    // The t= value is the fixture clock in whole seconds since the epoch, so each check asks for
    // its own URL; the no-cache header and the launcher's user agent come with it.
    EXPECT_EQ(feed.requests()[0].query,
              "t=" + std::to_string(
                         std::chrono::duration_cast<std::chrono::seconds>(fx.clock->now().time_since_epoch())
                             .count()));
    EXPECT_EQ(feed.requests()[0].header("Cache-Control"), "no-cache");
    EXPECT_EQ(feed.requests()[0].header("User-Agent"), "VornLauncher/1.1.0");
}

// No mod entry and no launcher entry becomes an item here, so the feed's mandatory flag is
// reported as false.
TEST_F(UpdateCheck, NothingNewer) {
    serve(
        R"({"mandatory":true,"mods":{"26.x":{"version":"1.0.0","fileName":"f","url":"https://c/x","sha256":"s"},
                                   "1.21.11":{"version":"3","fileName":"f","url":" ","sha256":"s"}},
              "launcher":{"version":"1.1.0","url":"https://c/v","sha256":"s"}})");
    // An address with its own query keeps it, and t= is appended after an ampersand.
    auto result = check(feed.url(path) + "?channel=beta");
    EXPECT_TRUE(result.reachable);
    EXPECT_FALSE(result.update_available);
    EXPECT_FALSE(result.mandatory);
    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(feed.requests()[0].query.rfind("channel=beta&t=", 0), 0u);

    // The default address comes from the endpoints when none is given.
    auto defaulted = check("");
    EXPECT_EQ(defaulted.feed_url, feed.url(path));
    EXPECT_TRUE(defaulted.reachable);
}

// Every failing address must leave reachable false, give an error that starts with the expected
// text, and leave items and updated_at empty, while installed_mods is still filled in (two in this
// fixture). Redirects are held to the same URL policy, so /away never reaches the second server,
// while /home, which points back at the feed, succeeds.
TEST_F(UpdateCheck, FailuresAreReportedInTheResult) {
    // A second server on a loopback address the policy refuses; its empty request log proves that
    // the redirect was not followed.
    test::FakeServices other("127.0.0.10");
    other.on("GET", path, FakeResponse::json("{}"));
    feed.on("GET", "/500", FakeResponse::json("{}", 500));
    feed.on("GET", "/bad", FakeResponse::json(R"({"launcher":{"version":"2"}})"));
    feed.on("GET", "/dropped", FakeResponse::dropped());
    // An answer that never ends, which must be cut off at the 32 MiB body limit named in its
    // expected error.
    feed.on("GET", "/endless", FakeResponse::endless(std::string(64 << 10, ' ')));
    feed.on("GET", "/away", FakeResponse::redirect(other.url(path)));
    feed.on("GET", "/home", FakeResponse::redirect(feed.url(path)));
    serve("{}");
    const std::pair<std::string, std::string> cases[] = {
        {feed.url("/500"), "Update server returned HTTP 500 Internal Server Error"},
        {feed.url("/bad"), "Invalid update manifest JSON: error decoding response body"},
        {feed.url("/dropped"), "Could not reach update server: "},
        {feed.url("/endless"),
         "Invalid update manifest JSON: error reading response body: the answer is larger than 32 MiB"},
        {feed.url("/away"),
         "Could not reach update server: Update URLs must use HTTPS for security (localhost HTTP is allowed "
         "only "
         "for local testing)."},
        {"http://example.com/m.json",
         "Update URLs must use HTTPS for security (localhost HTTP is allowed only for local testing)."},
    };
    for (const auto& [address, text] : cases) {
        auto result = check(address);
        EXPECT_FALSE(result.reachable) << address;
        ASSERT_TRUE(result.error) << address;
        // Only prefixes are compared because some messages end with a transport reason, as the
        // bare "Could not reach update server: " for /dropped shows.
        EXPECT_EQ(result.error->substr(0, text.size()), text) << address;
        EXPECT_EQ(result.installed_mods.size(), 2u);
        EXPECT_TRUE(result.items.empty());
        EXPECT_TRUE(result.updated_at.empty());
    }
    EXPECT_EQ(other.requests().size(), 0u);
    EXPECT_TRUE(check(feed.url("/home")).reachable);
}

// The feed request ends once the server sends nothing for the stall limit, before the answer or within
// its body; a server that keeps sending, however slowly, is waited for past that limit.
TEST_F(UpdateCheck, AServerThatStopsSendingIsGivenUp) {
    using namespace std::chrono_literals;
    // A valid manifest padded with 60 blanks, so a slowly sent answer arrives in many small
    // pieces.
    const std::string body = R"({"updatedAt":"steady")" + std::string(60, ' ') + "}";
    // /silent answers only after ten minutes, /stuck sends five bytes and then pauses for ten
    // minutes, and /steady sends three bytes every 100 ms.
    feed.on("GET", "/silent", FakeResponse::json(body).after(10min));
    feed.on("GET", "/stuck", FakeResponse::json(body).slowly(5, 10min));
    feed.on("GET", "/steady", FakeResponse::json(body).slowly(3, 100ms));  // 27 pieces: about 2.7 s

    // A stall before any answer counts as the server being unreachable, while a stall inside the
    // body counts as an unreadable manifest.
    EXPECT_EQ(fetch_update_status(fx.state(), feed.url("/silent"), 1s).error,
              "Could not reach update server: error sending request: no data received for 1 seconds");
    EXPECT_EQ(fetch_update_status(fx.state(), feed.url("/stuck"), 1s).error,
              "Invalid update manifest JSON: error reading response body: no data received for 1 seconds");
    // The whole answer takes about 2.7 s, longer than the 2 s limit, but no gap exceeds 100 ms, so
    // it succeeds: the limit bounds silence, not the total time.
    auto steady = fetch_update_status(fx.state(), feed.url("/steady"), 2s);
    EXPECT_TRUE(steady.reachable) << steady.error.value_or("");
    EXPECT_EQ(steady.updated_at, "steady");
}

// The overrideUrl argument is used only when it is a non-blank string; missing, null or whitespace
// falls back to settings.update_manifest_url. An explicit address the policy refuses still gives
// an ok reply, with that address as feed_url in the result.
TEST_F(UpdateCheck, CommandTakesTheSettingWhenTheArgumentIsBlank) {
    serve(R"({"updatedAt":"from the feed"})");
    fx.state().settings.lock()->update_manifest_url = feed.url(path);
    for (const char* args : {R"({})", R"({"overrideUrl":null})", R"({"overrideUrl":"   "})"}) {
        auto reply = fx.call("check_updates", args);
        ASSERT_TRUE(reply.ok) << reply.body;
        auto result = read_json_text<UpdateCheckResult>(reply.body).value();
        EXPECT_EQ(result.updated_at, "from the feed") << args;
    }
    auto reply = fx.call("check_updates", R"({"overrideUrl":"http://example.com/m"})");
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(read_json_text<UpdateCheckResult>(reply.body).value().feed_url, "http://example.com/m");
}

}  // namespace
}  // namespace vorn
