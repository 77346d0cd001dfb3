// The catalogue commands end to end: the harness with its real dispatcher against the loopback fakes.
#include <gtest/gtest.h>

#include "support/fake_services.h"
#include "support/harness_process.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

using test::FakeResponse;
using test::FakeServices;

// Each run starts the harness program with the temporary home's environment. Extra variables point
// the version manifest and both loader metadata services at the loopback fake. A clean exit is
// required even when a command fails.
class CatalogueCommands : public ::testing::Test {
  protected:
    test::HarnessRun run(const std::vector<std::string>& lines) {
        auto env = home.env();
        env.emplace_back("VORN_VERSION_MANIFEST_URL", fake.url());
        env.emplace_back("VORN_FABRIC_META_URL", fake.url("/fabric"));
        env.emplace_back("VORN_QUILT_META_URL", fake.url("/quilt"));
        // NO_PROXY keeps loopback requests from going through any proxy set in the environment.
        env.emplace_back("NO_PROXY", "127.0.0.1,localhost,::1");
        auto result = test::run_harness(VORN_BUILD_DIR "/vorn-harness", lines, env);
        EXPECT_EQ(result.exit_code, 0) << result.errors;
        return result;
    }

    testing::TempHome home;
    FakeServices fake;
    // The manifest URL is the fake's root, so the harness requests this path on it.
    const std::string manifest = "/mc/game/version_manifest_v2.json";
};

TEST_F(CatalogueCommands, ListGameVersionsFreshEachTime) {
    fake.on("GET", manifest, FakeResponse::json(R"({"versions":[
        {"releaseTime":"2025-12-09T10:00:00+00:00","url":"https://x/1.21.11.json","type":"release","id":"1.21.11"},
        {"id":"no-url"},
        {"id":"a1.0","url":"https://x/a1.0.json"}]})"));
    // The second request has no "args", so the field is optional for this command. The fake's
    // count shows each call fetches anew.
    auto result = run({R"({"id":1,"cmd":"get_minecraft_versions","args":{}})",
                       R"({"id":2,"cmd":"get_minecraft_versions"})"});
    // The entry without a url is dropped. A missing type becomes "release" and a missing release
    // time becomes empty. The keys always come out in the same order, whatever the input order.
    EXPECT_EQ(
        result.answer_text(1),
        R"({"id":1,"ok":true,"value":[)"
        R"({"id":"1.21.11","type":"release","url":"https://x/1.21.11.json","releaseTime":"2025-12-09T10:00:00+00:00"},)"
        R"({"id":"a1.0","type":"release","url":"https://x/a1.0.json","releaseTime":""}]})");
    EXPECT_EQ(result.answer(2)["ok"], true);
    EXPECT_EQ(fake.count(manifest), 2u);
    EXPECT_EQ(fake.requests().at(0).header("User-Agent"), "VornLauncher/1.0.0 (support@vornlauncher.net)");
}

TEST_F(CatalogueCommands, GameVersionFailuresAreTheWorkersText) {
    // The first run gets a 500 and the second a dropped connection, in that order.
    fake.on_sequence("GET", manifest, {FakeResponse::json("{}", 500), FakeResponse::dropped()});
    auto result = run({R"({"id":1,"cmd":"get_minecraft_versions","args":{}})"});
    // A 500 with a "{}" body is reported as an invalid manifest, not as a failed fetch.
    EXPECT_EQ(result.answer_text(1), R"({"id":1,"ok":false,"error":"Invalid Mojang manifest"})");
    auto dropped = run({R"({"id":2,"cmd":"get_minecraft_versions","args":{}})"});
    EXPECT_EQ(
        dropped.answer(2)["error"].get<std::string>().rfind("Failed to fetch Mojang version manifest: ", 0),
        0u)
        << dropped.answer_text(2);
}

TEST_F(CatalogueCommands, LoaderVersions) {
    // The spaces in the requested version are percent-encoded in the path.
    fake.on("GET", "/fabric/v2/versions/loader/1.21%20Pre-Release%201",
            FakeResponse::json(
                R"([{"loader":{"version":"0.20.1"}},{"loader":{}},{"loader":{"version":"0.19.2"}}])"));
    fake.on("GET", "/quilt/v3/versions/loader/1.21.11", FakeResponse::json(R"({"error":"unknown"})", 404));
    auto result = run({
        R"({"id":1,"cmd":"get_loader_versions","args":{"loader":"fabric","mcVersion":"1.21 Pre-Release 1"}})",
        R"({"id":2,"cmd":"get_loader_versions","args":{"loader":"Fabric","mcVersion":"1.21.11"}})",
        R"({"id":3,"cmd":"get_loader_versions","args":{"loader":"quilt","mcVersion":"1.21.11"}})",
        R"({"id":4,"cmd":"get_loader_versions","args":{"loader":"fabric"}})",
        R"({"id":5,"cmd":"get_loader_versions","args":{"loader":"fabric","mcVersion":12}})",
    });
    EXPECT_EQ(result.answer_text(1), R"({"id":1,"ok":true,"value":["0.20.1","0.19.2"]})");
    // A loader name that is not lower case yields an empty list without any request.
    EXPECT_EQ(result.answer_text(2), R"({"id":2,"ok":true,"value":[]})");
    // A 404 from the service also gives an empty list, not an error.
    EXPECT_EQ(result.answer_text(3), R"({"id":3,"ok":true,"value":[]})");
    EXPECT_EQ(result.answer(4)["ok"], false);
    // A missing or non-string mcVersion is refused before any request.
    EXPECT_EQ(result.answer(5)["ok"], false);
    EXPECT_EQ(fake.requests().size(), 2u);  // "Fabric" and the rejected calls ask nothing
}

}  // namespace
}  // namespace vorn
