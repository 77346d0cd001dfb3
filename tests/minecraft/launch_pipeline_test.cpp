#include "minecraft/launch_pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/startup.h"
#include "lib/app_state.h"
#include "support/core_fixture.h"
#include "support/fake_services.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using test::FakeResponse;

// A core whose services all point at the loopback fake.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceEndpoints endpoints;
        for (std::string* origin : {&endpoints.version_manifest, &endpoints.assets, &endpoints.fabric_meta,
                                    &endpoints.quilt_meta, &endpoints.fabric_maven, &endpoints.adoptium}) {
            *origin = fake.url();
        }
        Platform platform;
        platform.folders = home.folders();
        platform.events = events;
        platform.endpoints = std::make_shared<const ServiceEndpoints>(endpoints);
        auto started = start_core(std::move(platform));
        ASSERT_TRUE(started) << started.error();
        core = std::move(*started);
        fake.on("GET", "/mc/game/version_manifest_v2.json",
                FakeResponse::json(json{{"versions",
                                         {{{"id", "1.21.11"}, {"type", "release"}, {"url", fake.url("/v/1.21.11.json")}},
                                          {{"id", "1.20.1"}, {"type", "release"}, {"url", fake.url("/v/1.20.1.json")}}}}}
                                       .dump()));
    }

    Result<std::uint32_t> launch(const std::string& loader, const std::string& mc = "1.21.11",
                                 const std::string& loader_version = "") {
        LaunchRequest request;
        request.instance.id = "inst-1";
        request.instance.name = "Pack";
        request.instance.folder_name = "Pack";
        request.instance.mc_version = mc;
        request.instance.loader = loader;
        request.instance.loader_version = loader_version;
        request.session.access_token = "0";
        DownloadOptions download;
        download.sleep = [](std::chrono::milliseconds) {};
        return prepare_and_launch(*core.state, request, download);
    }

    fs::path document(const std::string& mc) const {
        return home.data_root() / "game" / "versions" / mc / (mc + ".json");
    }

    std::vector<std::string> progress_details() {
        std::vector<std::string> out;
        for (const auto& e : events->snapshot()) {
            if (e.name == "launch-progress") out.push_back(json::parse(e.payload)["detail"]);
        }
        return out;
    }

    testing::TempHome home;
    test::FakeServices fake;
    std::shared_ptr<testing::RecordingEventSink> events = std::make_shared<testing::RecordingEventSink>();
    Core core;
};

TEST_F(PipelineTest, DamagedCachedDocumentIsFetchedOnceMore) {
    fake.on("GET", "/v/1.21.11.json", FakeResponse::json(R"({"id":"1.21.11"})"));
    testing::write_file(document("1.21.11"), "{broken");
    auto outcome = launch("vanilla");
    EXPECT_THAT(outcome ? std::string() : outcome.error(), Not(HasSubstr("parse")));
    EXPECT_EQ(testing::read_file(document("1.21.11")), R"({"id":"1.21.11"})");
    EXPECT_EQ(fake.count("/v/1.21.11.json"), 1u);
    // The folders exist, in the instance's own folder.
    for (const char* sub : {"mods", "resourcepacks", "shaderpacks", "config", "saves", "logs", "natives"}) {
        EXPECT_TRUE(fs::is_directory(home.data_root() / "instances" / "Pack" / sub)) << sub;
    }

    // A fresh copy that is damaged too gives the parser's text, after one more request only.
    fake.on("GET", "/v/1.20.1.json", FakeResponse::text("{broken"));
    testing::write_file(document("1.20.1"), "{also broken");
    outcome = launch("vanilla", "1.20.1");
    ASSERT_FALSE(outcome);
    EXPECT_THAT(outcome.error(), HasSubstr("parse error"));
    EXPECT_EQ(fake.count("/v/1.20.1.json"), 1u);
}

TEST_F(PipelineTest, ManifestAndLoaderFailures) {
    fake.on("GET", "/v/1.21.11.json", FakeResponse::json("{}"));
    struct Case {
        const char* loader;
        const char* loader_version;
        FakeResponse list;
        FakeResponse profile;
        const char* failure;  // prefix of the error; "" when the loader step passes
    };
    Case cases[] = {
        {"fabric", "", FakeResponse::json("[]"), FakeResponse::json("{}"), "No fabric loader available for 1.21.11"},
        {"fabric", "0.16.0", FakeResponse::json("[]"), FakeResponse::text("<html>busy</html>", 503),
         "Invalid fabric profile JSON: "},
        {"quilt", "0.26.0", FakeResponse::json("[]"), FakeResponse::dropped(), "Failed fetching quilt profile: "},
        {"Fabric", "", FakeResponse::json("[]"), FakeResponse::json("{}"), ""},
        {"forge", "", FakeResponse::json("[]"), FakeResponse::json("{}"), ""},
    };
    for (auto& c : cases) {
        fake.on("GET", "/v2/versions/loader/1.21.11", c.list);
        fake.on("GET", "/v2/versions/loader/1.21.11/0.16.0/profile/json", c.profile);
        fake.on("GET", "/v3/versions/loader/1.21.11/0.26.0/profile/json", c.profile);
        fake.clear_log();
        auto outcome = launch(c.loader, "1.21.11", c.loader_version);
        ASSERT_FALSE(outcome);
        if (*c.failure != '\0') {
            EXPECT_THAT(outcome.error(), ::testing::StartsWith(c.failure)) << c.loader;
        } else {
            for (const auto& r : fake.requests()) EXPECT_THAT(r.path, Not(HasSubstr("/versions/loader"))) << c.loader;
        }
    }

    auto missing = launch("vanilla", "1.19.4");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Minecraft version 1.19.4 not found in Mojang manifest.");
}

TEST_F(PipelineTest, ProgressNamesTheFirstListedLoaderVersion) {
    fake.on("GET", "/v/1.21.11.json", FakeResponse::json("{}"));
    fake.on("GET", "/v2/versions/loader/1.21.11",
            FakeResponse::json(R"([{"loader":{"version":"0.20.1"}},{"loader":{"version":"0.19.0"}}])"));
    fake.on("GET", "/v2/versions/loader/1.21.11/0.20.1/profile/json", FakeResponse::json(R"({"libraries":[]})"));
    (void)launch("fabric");
    auto details = progress_details();
    ASSERT_GE(details.size(), 3u);
    EXPECT_EQ(details[0], "Fetching Mojang manifest for 1.21.11");
    EXPECT_EQ(details[1], "Resolving fabric loader 0.20.1");
    EXPECT_EQ(details[2], "Checking Java 21 runtime");
    EXPECT_EQ(fake.count("/v2/versions/loader/1.21.11/0.20.1/profile/json"), 1u);
}

}  // namespace
}  // namespace vorn
