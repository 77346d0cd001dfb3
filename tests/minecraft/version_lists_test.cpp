/*
 * Tests fetching the game version manifest and the Fabric and Quilt loader lists through a real
 * HttpClient aimed at a FakeServices server. SetUp builds the client and points all three
 * endpoints at the fake, with loaders under their own prefixes. Each test registers answers with
 * fake.on, calls a fetch function, and then checks the result together with the requests the fake
 * recorded.
 */
#include "minecraft/version_lists.h"

#include <gtest/gtest.h>

#include "support/fake_services.h"

namespace vorn {
namespace {

using test::FakeResponse;
using test::FakeServices;

class VersionLists : public ::testing::Test {
  protected:
    void SetUp() override {
        auto made = HttpClient::create(HttpProfile::shared(), ProxySettings{});
        // Asserting here ends the test before a client that was never made is used.
        ASSERT_TRUE(made.ok());
        client = *made;
        endpoints.version_manifest = fake.url();
        endpoints.fabric_meta = fake.url("/fabric");
        endpoints.quilt_meta = fake.url("/quilt");
    }

    FakeServices fake;
    HttpClientPtr client;
    ServiceEndpoints endpoints;
    const std::string manifest_path = "/mc/game/version_manifest_v2.json";
};

// Per the expectations, an entry is kept only with a string id and a string url; non-objects and
// entries with a numeric id or url are skipped. A missing or null type becomes "release", a
// non-string releaseTime becomes "", and the order of the list is kept.
TEST_F(VersionLists, ManifestEntriesAreCopiedOrSkipped) {
    fake.on("GET", manifest_path, FakeResponse::json(R"({"latest":{},"versions":[
        {"id":"1.21.11","type":"release","url":"https://x/1.21.11.json","releaseTime":"2025-12-09T12:00:00+00:00"},
        {"id":"25w01a","type":"snapshot","url":"https://x/25w01a.json","releaseTime":"2025-01-01"},
        {"id":"no-url"},
        {"id":"bad-url","url":7},
        {"id":3,"url":"https://x/number-id.json"},
        "not an object",
        {"id":"no-type","url":"https://x/no-type.json","type":null},
        {"id":"old","url":"https://x/old.json","type":"old_alpha","releaseTime":5}
    ]})"));
    auto versions = fetch_version_manifest(*client, endpoints);
    ASSERT_TRUE(versions.ok()) << versions.error();
    const std::vector<GameVersionEntry> expected = {
        {"1.21.11", "release", "https://x/1.21.11.json", "2025-12-09T12:00:00+00:00"},
        {"25w01a", "snapshot", "https://x/25w01a.json", "2025-01-01"},
        {"no-type", "release", "https://x/no-type.json", ""},
        {"old", "old_alpha", "https://x/old.json", ""},
    };
    EXPECT_EQ(*versions, expected);
    EXPECT_EQ(fake.requests().at(0).target, manifest_path);

    // Nothing is cached.
    ASSERT_TRUE(fetch_version_manifest(*client, endpoints).ok());
    // The second fetch reaches the fake again, so the count is two.
    EXPECT_EQ(fake.count(manifest_path), 2u);
}

// A 500 status with a JSON body still reports a bad manifest rather than an HTTP error, as does a
// versions field that is not an array or a root that is not an object. A body that is not JSON
// fails in decoding, and a dropped connection fails in fetching. rfind(prefix, 0) == 0 is a
// starts-with test.
TEST_F(VersionLists, ManifestFailures) {
    struct Case {
        FakeResponse answer;
        std::string error_prefix;
    };
    const std::vector<Case> cases = {
        {FakeResponse::json("{}", 500), "Invalid Mojang manifest"},
        {FakeResponse::json(R"({"versions":{}})"), "Invalid Mojang manifest"},
        {FakeResponse::json("[]"), "Invalid Mojang manifest"},
        {FakeResponse::text("<html>oops</html>", 502, "text/html"), "error decoding response body"},
        {FakeResponse::dropped(), "Failed to fetch Mojang version manifest: "},
    };
    for (const auto& c : cases) {
        fake.on("GET", manifest_path, c.answer);
        auto versions = fetch_version_manifest(*client, endpoints);
        ASSERT_FALSE(versions.ok());
        EXPECT_EQ(versions.error().rfind(c.error_prefix, 0), 0u) << versions.error();
    }
    // A valid list whose only entry has no url is a success with no entries, not an error.
    fake.on("GET", manifest_path, FakeResponse::json(R"({"versions":[{"id":"x"}]})"));
    auto none = fetch_version_manifest(*client, endpoints);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

// A service that streams for ever ends the lookup at the client's answer cap.
TEST_F(VersionLists, EndlessAnswersEndAtTheAnswerCap) {
    HttpProfile profile = HttpProfile::shared();
    // 64 << 10 is 65536 bytes, the 64 KiB named in the error text.
    profile.max_answer_bytes = 64 << 10;
    auto small = HttpClient::create(profile, ProxySettings{});
    ASSERT_TRUE(small.ok());
    // Both routes stream spaces without end, and both lookups stop with the same read error, so
    // the cap applies to each request the client makes.
    fake.on("GET", manifest_path, FakeResponse::endless(std::string(4096, ' ')));
    fake.on("GET", "/fabric/v2/versions/loader/1.21.11", FakeResponse::endless(std::string(4096, ' ')));
    const std::string cap_error = "error reading response body: the answer is larger than 64 KiB";
    auto versions = fetch_version_manifest(**small, endpoints);
    ASSERT_FALSE(versions.ok());
    EXPECT_EQ(versions.error(), cap_error);
    auto loaders = fetch_loader_versions(**small, endpoints, "fabric", "1.21.11");
    ASSERT_FALSE(loaders.ok());
    EXPECT_EQ(loaders.error(), cap_error);
}

// Even "Fabric" and "QUILT" return empty lists, so only the exact lowercase names are looked up;
// anything else answers empty without a request.
TEST_F(VersionLists, OnlyFabricAndQuiltAreAskedFor) {
    for (const char* loader : {"Fabric", "QUILT", "forge", "neoforge", "vanilla", ""}) {
        auto versions = fetch_loader_versions(*client, endpoints, loader, "1.21.11");
        ASSERT_TRUE(versions.ok());
        EXPECT_TRUE(versions->empty()) << loader;
    }
    EXPECT_TRUE(fake.requests().empty());
}

// Eighty good entries, versions 0.100 down to 0.21, with three malformed ones slipped in before
// entries 3, 5 and 7: no loader, a numeric version, and a loader that is a string.
TEST_F(VersionLists, LoaderListsAreEncodedCappedAndFiltered) {
    std::string entries;
    for (int i = 0; i < 80; ++i) {
        if (!entries.empty()) entries += ",";
        if (i == 3) entries += R"({"intermediary":{}},)";
        if (i == 5) entries += R"({"loader":{"version":5}},)";
        if (i == 7) entries += R"({"loader":"0.1"},)";
        entries += R"({"loader":{"separator":".","version":"0.)" + std::to_string(100 - i) + R"("}})";
    }
    // The game version is percent-encoded in the path: a space becomes %20 and a plus becomes %2B.
    // Fabric uses v2 and Quilt uses v3.
    fake.on("GET", "/fabric/v2/versions/loader/1.21%20Pre-Release%201",
            FakeResponse::json("[" + entries + "]"));
    fake.on("GET", "/quilt/v3/versions/loader/1.20.1%2Bbuild",
            FakeResponse::json(R"([{"loader":{"version":"0.29.0"}},{"loader":{"version":"0.28.1"}}])"));

    auto fabric = fetch_loader_versions(*client, endpoints, "fabric", "1.21 Pre-Release 1");
    ASSERT_TRUE(fabric.ok()) << fabric.error();
    // The last kept version is 0.76, which is i = 24, so the result is the first 25 good entries.
    // The malformed ones are skipped without using up any of those places; if they counted, the
    // list would end at 0.79.
    ASSERT_EQ(fabric->size(), 25u);
    EXPECT_EQ(fabric->front(), "0.100");
    EXPECT_EQ(fabric->back(), "0.76");

    auto quilt = fetch_loader_versions(*client, endpoints, "quilt", "1.20.1+build");
    ASSERT_TRUE(quilt.ok()) << quilt.error();
    EXPECT_EQ(*quilt, (std::vector<std::string>{"0.29.0", "0.28.1"}));
}

// A JSON answer that is not a list counts as no versions, even with status 400, while a non-JSON
// body is an error even with status 200. A dropped connection gives the client's raw sending
// error, with no manifest-style wrapper.
TEST_F(VersionLists, LoaderAnswersThatAreNotAListOrNotJson) {
    fake.on("GET", "/fabric/v2/versions/loader/9.9",
            FakeResponse::json(R"({"error":"unknown version"})", 400));
    auto unknown = fetch_loader_versions(*client, endpoints, "fabric", "9.9");
    ASSERT_TRUE(unknown.ok());
    EXPECT_TRUE(unknown->empty());

    fake.on("GET", "/fabric/v2/versions/loader/1.21", FakeResponse::text("<html/>", 200, "text/html"));
    auto html = fetch_loader_versions(*client, endpoints, "fabric", "1.21");
    ASSERT_FALSE(html.ok());
    EXPECT_EQ(html.error(), "error decoding response body");

    fake.on("GET", "/fabric/v2/versions/loader/1.22", FakeResponse::dropped());
    auto dropped = fetch_loader_versions(*client, endpoints, "fabric", "1.22");
    ASSERT_FALSE(dropped.ok());
    EXPECT_EQ(dropped.error().rfind("error sending request: ", 0), 0u) << dropped.error();
}

}  // namespace
}  // namespace vorn
