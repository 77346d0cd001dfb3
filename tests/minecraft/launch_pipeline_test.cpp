#include "minecraft/launch_pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "net/digest.h"
#include "platform/java_places.h"

#include "app/startup.h"
#include "lib/app_state.h"
#include "support/eventually.h"
#include "support/core_fixture.h"
#include "support/fake_jdk.h"
#include "support/fake_services.h"
#include "support/outside_file_fixtures.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using test::FakeResponse;

// Starts a shell stand-in for the game with the options the pipeline gave, or fails as told; Java
// version probes run for real.
class RecordingStarter final : public ProcessStarter {
public:
    Result<std::unique_ptr<ChildProcess>> start(const SpawnOptions& options) override {
        // Only the game's command line carries "-cp"; Java version probes lack it and run as
        // asked.
        bool game = std::find(options.argv.begin(), options.argv.end(), "-cp") != options.argv.end();
        if (!game) return PosixProcessStarter().start(options);
        std::lock_guard lock(mutex);
        // Recorded under the mutex, because the test reads seen under the same lock.
        seen.push_back(options);
        if (!fail.empty()) return error(fail);
        SpawnOptions real = options;
        // The pipeline's working folder and capture flags are kept; only the command changes, to
        // one that prints "started" and exits with 5.
        real.argv = {"/bin/sh", "-c", "echo started; exit 5"};
        return PosixProcessStarter().start(real);
    }
    std::mutex mutex;
    std::vector<SpawnOptions> seen;
    std::string fail;
};

// A core whose services all point at the loopback fake; no Java runtime of this machine is seen.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceEndpoints endpoints;
        // The Java search places are left empty, so no runtime on this machine is found and Java
        // must come from the fake.
        for (std::string* origin : {&endpoints.version_manifest, &endpoints.assets, &endpoints.fabric_meta,
                                    &endpoints.quilt_meta, &endpoints.fabric_maven, &endpoints.adoptium}) {
            *origin = fake.url();
        }
        Platform platform;
        platform.folders = home.folders();
        platform.events = events;
        platform.endpoints = std::make_shared<const ServiceEndpoints>(endpoints);
        platform.java_places = JavaSearchPlaces{};
        platform.processes = starter;
        // A client is built only for a changed cap, as CappedPipelineTest sets it before this
        // runs.
        if (answer_cap != kMaxAnswerBytes) {
            HttpProfile profile = HttpProfile::shared();
            profile.max_answer_bytes = answer_cap;
            auto http = HttpClient::create(profile, ProxySettings{});
            ASSERT_TRUE(http) << http.error();
            platform.http = *http;
        }
        auto started = start_core(std::move(platform));
        ASSERT_TRUE(started) << started.error();
        core = std::move(*started);
        // The manifest lists 1.21.11 and 1.20.1 only, so a launch of 1.19.4 fails as not found.
        fake.on("GET", "/mc/game/version_manifest_v2.json",
                FakeResponse::json(json{{"versions",
                                         {{{"id", "1.21.11"}, {"type", "release"}, {"url", fake.url("/v/1.21.11.json")}},
                                          {{"id", "1.20.1"}, {"type", "release"}, {"url", fake.url("/v/1.20.1.json")}}}}}
                                       .dump()));
    }

    Result<std::uint32_t> launch(const std::string& loader, const std::string& mc = "1.21.11",
                                 const std::string& loader_version = "", GameSession session = {}) {
        LaunchRequest request;
        request.session = session;
        // Reservation 7 matches the job that InstallsJavaThenStartsTheGameAndFollowsIt places; a
        // successful launch clears it.
        request.reservation = 7;
        request.instance.id = "inst-1";
        request.instance.name = "Pack";
        request.instance.folder_name = "Pack";
        request.instance.mc_version = mc;
        request.instance.loader = loader;
        request.instance.loader_version = loader_version;
        DownloadOptions download;
        // Download retries do not sleep, so failing fetches end at once.
        download.sleep = [](std::chrono::milliseconds) {};
        return prepare_and_launch(*core.state, request, download);
    }

    fs::path document(const std::string& mc) const {
        // Where the pipeline caches a version document, so tests can plant damaged copies there.
        return home.data_root() / "game" / "versions" / mc / (mc + ".json");
    }

    std::vector<std::string> progress_details() {
        std::vector<std::string> out;
        for (const auto& e : events->snapshot()) {
            if (e.name == "launch-progress") out.push_back(json::parse(e.payload)["detail"]);
        }
        return out;
    }

    std::size_t answer_cap = kMaxAnswerBytes;
    testing::TempHome home;
    test::FakeServices fake;
    std::shared_ptr<RecordingStarter> starter = std::make_shared<RecordingStarter>();
    std::shared_ptr<testing::RecordingEventSink> events = std::make_shared<testing::RecordingEventSink>();
    Core core;
};

TEST_F(PipelineTest, DamagedCachedDocumentIsFetchedOnceMore) {
    fake.on("GET", "/v/1.21.11.json", FakeResponse::json(R"({"id":"1.21.11"})"));
    testing::write_file(document("1.21.11"), "{broken");
    auto outcome = launch("vanilla");
    // The launch may still fail later, but never because the broken cache was parsed.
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

// A cached copy larger than any answer can be (even a valid one), or a pipe in its place, is taken as a
// damaged copy: set aside and fetched once more, without waiting on the pipe.
TEST_F(PipelineTest, OversizedOrSpecialCachedDocumentIsFetchedOnceMore) {
    fake.on("GET", "/v/1.21.11.json", FakeResponse::json(R"({"id":"1.21.11"})"));
    // Valid JSON, yet larger than kMaxAnswerBytes, so no answer could have produced it.
    testing::write_file(document("1.21.11"),
                        R"({"id":"1.21.11","pad":")" + std::string(kMaxAnswerBytes, 'x') + R"("})");
    auto outcome = launch("vanilla");
    EXPECT_THAT(outcome ? std::string() : outcome.error(), Not(HasSubstr("larger")));
    EXPECT_TRUE(testing::read_file(document("1.21.11")) == R"({"id":"1.21.11"})");  // no 32 MiB in a failure
    EXPECT_EQ(fake.count("/v/1.21.11.json"), 1u);

    fake.on("GET", "/v/1.20.1.json", FakeResponse::json(R"({"id":"1.20.1"})"));
    testing::make_fifo(document("1.20.1"));
    // The launch must finish in time instead of blocking on a read of the pipe.
    ASSERT_TRUE(testing::answers_within([&] { outcome = launch("vanilla", "1.20.1"); }, {document("1.20.1")}));
    EXPECT_EQ(testing::read_file(document("1.20.1")), R"({"id":"1.20.1"})");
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
        // Cleared so requests() holds only this case's traffic.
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

class CappedPipelineTest : public PipelineTest {
protected:
    void SetUp() override {
        // 64 << 10 is 65536 bytes, the "64 KiB" in the expected errors.
        answer_cap = 64 << 10;
        PipelineTest::SetUp();
    }
};

// Every document the launch holds in memory ends at the answer cap when its service streams for ever;
// a version document that was cut off is not left behind for later launches.
TEST_F(CappedPipelineTest, EndlessDocumentsEndTheLaunchAtTheAnswerCap) {
    const std::string cap_error = "error reading response body: the answer is larger than 64 KiB";
    const FakeResponse endless = FakeResponse::endless(std::string(4096, ' '));
    fake.on("GET", "/v/1.20.1.json", endless);
    fake.on("GET", "/v/1.21.11.json", FakeResponse::json("{}"));
    fake.on("GET", "/v2/versions/loader/1.21.11/0.16.0/profile/json", endless);
    auto document_launch = launch("vanilla", "1.20.1");
    ASSERT_FALSE(document_launch);
    // A document that reaches the cap fails with its URL in the error and is not cached (next
    // line). A profile gets its own prefix, and the manifest error stays bare.
    EXPECT_EQ(document_launch.error(), "Read error for " + fake.url("/v/1.20.1.json") + ": " + cap_error);
    EXPECT_FALSE(fs::exists(document("1.20.1")));
    auto profile_launch = launch("fabric", "1.21.11", "0.16.0");
    ASSERT_FALSE(profile_launch);
    EXPECT_EQ(profile_launch.error(), "Failed fetching fabric profile: " + cap_error);

    // The manifest turns endless last, since the two launches above need it to resolve their
    // versions.
    fake.on("GET", "/mc/game/version_manifest_v2.json", endless);
    auto manifest_launch = launch("vanilla");
    ASSERT_FALSE(manifest_launch);
    EXPECT_EQ(manifest_launch.error(), cap_error);
}

TEST_F(PipelineTest, ProgressNamesTheFirstListedLoaderVersion) {
    fake.on("GET", "/v/1.21.11.json", FakeResponse::json("{}"));
    fake.on("GET", "/v2/versions/loader/1.21.11",
            FakeResponse::json(R"([{"loader":{"version":"0.20.1"}},{"loader":{"version":"0.19.0"}}])"));
    // The first listed version, 0.20.1, is taken over 0.19.0, and its profile is fetched once.
    fake.on("GET", "/v2/versions/loader/1.21.11/0.20.1/profile/json", FakeResponse::json(R"({"libraries":[]})"));
    (void)launch("fabric");
    auto details = progress_details();
    ASSERT_GE(details.size(), 3u);
    EXPECT_EQ(details[0], "Fetching Mojang manifest for 1.21.11");
    EXPECT_EQ(details[1], "Resolving fabric loader 0.20.1");
    EXPECT_EQ(details[2], "Checking Java 21 runtime");
    EXPECT_EQ(fake.count("/v2/versions/loader/1.21.11/0.20.1/profile/json"), 1u);
}

TEST_F(PipelineTest, InstallsJavaThenStartsTheGameAndFollowsIt) {
    // A 256 KiB fake JDK archive. The asset list carries its SHA-256, so the downloaded archive
    // checks out.
    std::string jdk = testing::fake_jdk_tar_gz("jdk-21.0.2+13/", "21.0.2", 256 * 1024);
    fake.on("GET", testing::adoptium_assets_path(21),
            FakeResponse::json(testing::adoptium_assets_json(digest_hex(DigestKind::Sha256, jdk))));
    fake.on("GET", testing::adoptium_binary_path(21), FakeResponse::bytes(jdk));
    fake.on("GET", "/v/1.21.11.json",
            FakeResponse::json(json{{"assetIndex", {{"url", fake.url("/index.json")}}},
                                    {"downloads", {{"client", {{"url", fake.url("/client.jar")}}}}},
                                    {"arguments", {{"game", {"--accessToken", "${auth_access_token}"}}}}}
                                   .dump()));
    fake.on("GET", "/index.json", FakeResponse::json("{}"));
    fake.on("GET", "/client.jar", FakeResponse::bytes("jar"));
    core.state->running->lock()->jobs.emplace("inst-1", ActiveJob{InstanceJob::launch, 7});

    GameSession session{"Steve", "u", "secret-token-123", {}, true};
    auto pid = launch("vanilla", "1.21.11", "", session);
    ASSERT_TRUE(pid) << pid.error();

    // The Java rows run from 16 to 30 while the runtime is installed.
    std::vector<std::uint32_t> java_rows;
    for (const auto& e : events->snapshot()) {
        json p = json::parse(e.payload);
        if (e.name == "launch-progress" && p["step"] == "java" && p["subDetail"] == "Adoptium Temurin") {
            java_rows.push_back(p["progress"]);
        }
    }
    ASSERT_FALSE(java_rows.empty());
    EXPECT_EQ(java_rows.front(), 16u);
    EXPECT_EQ(java_rows.back(), 30u);
    EXPECT_TRUE(std::is_sorted(java_rows.begin(), java_rows.end()));

    fs::path java;
    fs::path folder = home.data_root() / "instances" / "Pack";
    {
        std::lock_guard lock(starter->mutex);
        ASSERT_EQ(starter->seen.size(), 1u);
        const SpawnOptions& spawn = starter->seen[0];
        java = spawn.argv.at(0);
        // The runtime was installed under the data folder's runtimes, not found locally.
        EXPECT_THAT(java.string(), ::testing::StartsWith((home.data_root() / "runtimes" / "jdk-21").string()));
        EXPECT_THAT(spawn.argv, ::testing::Contains("secret-token-123"));
        EXPECT_EQ(spawn.working_dir, folder);
        EXPECT_TRUE(spawn.capture_stdout && spawn.capture_stderr && spawn.new_session);
    }
    {
        auto games = core.state->running->lock();
        ASSERT_EQ(games->count("inst-1"), 1u);
        EXPECT_EQ(games->at("inst-1").pid, *pid);
        EXPECT_EQ(games->jobs.count("inst-1"), 0u);
    }

    // The exit is reported asynchronously, so the test polls for the game-exited event.
    auto exited = [&] {
        for (const auto& e : events->snapshot()) {
            if (e.name == "game-exited") return true;
        }
        return false;
    };
    ASSERT_TRUE(testing::eventually(exited));
    std::vector<std::string> lines;
    for (const auto& e : events->snapshot()) {
        EXPECT_THAT(e.payload, Not(HasSubstr("secret-token-123")));
        if (e.name == "game-log") lines.push_back(json::parse(e.payload)["line"]);
        if (e.name == "game-exited") {
            EXPECT_EQ(e.payload, R"({"exitCode":5,"instanceId":"inst-1"})");
        }
    }
    EXPECT_THAT(lines, ::testing::Contains(
                           "[Vorn] Java 21 not found locally — downloading official Adoptium Temurin JDK 21..."));
    EXPECT_THAT(lines, ::testing::Contains("[Vorn] Using Java 21 at " + java.string()));
    EXPECT_THAT(lines, ::testing::Contains("started"));
    EXPECT_THAT(lines, ::testing::Contains("[Vorn] Game exited with code 5"));
    // After the exit the running game is removed.
    EXPECT_TRUE(core.state->running->lock()->empty());

    // A start that fails records nothing.
    starter->fail = "No such file or directory";
    core.state->running->lock()->jobs.emplace("inst-1", ActiveJob{InstanceJob::launch, 7});
    auto failed = launch("vanilla", "1.21.11", "", session);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Failed starting Java process: No such file or directory");
    EXPECT_EQ(core.state->running->lock()->count("inst-1"), 0u);
}

}  // namespace
}  // namespace vorn
