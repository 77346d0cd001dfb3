// A real launch through the command harness: a tiny Java program served as the client archive from the
// loopback fakes with a manifest, version document, assets, libraries with a natives archive and a
// Fabric profile, started with the machine's JDK, followed, stopped and analysed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "auth/token_protection.h"
#include "base/utf8.h"
#include "java/java_probe.h"
#include "net/digest.h"
#include "platform/key_file_protector.h"
#include "platform/private_temp.h"
#include "platform/process.h"
#include "support/fake_services.h"
#include "support/live_harness.h"
#include "support/temp_home.h"
#include "support/zip_fixture.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using test::FakeResponse;

// Launches a small compiled Java game end to end through a live harness process. Every remote base
// URL (manifest, assets, Fabric and Quilt metadata, maven, Adoptium, the sign-in chain, Modrinth)
// points at one loopback FakeServices. LaunchHarness compiles the game jar once per suite, and for
// each test serves the game files and writes the stores before any harness starts; a subclass can
// replace the stores by overriding prepare_data. behave() writes e2e-behaviour.txt into an
// instance folder to choose how the game ends, and the tests read the game's arguments back from
// e2e-args.txt along with the progress, game-log and game-exited events. kToken is the access
// token the fake sign-in hands out, and it must appear in the game's arguments and in nothing the
// harness writes.
constexpr const char* kToken = "MC-ACCESS-TOKEN-E2E";

// Hex SHA-1, the form in which the served documents give each file's checksum, so every served
// body verifies against the value stated for it.
std::string sha1(const std::string& data) { return digest_hex(DigestKind::Sha1, data); }

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    // Reads the file as raw bytes, which keeps a jar or a path containing non-UTF-8 bytes intact.
    // If the file cannot be opened the result is an empty string.
    buffer << in.rdbuf();
    return buffer.str();
}

// The stand-in game compiled with the machine's JDK, as a jar (a zip of its class).
std::string compile_game() {
    auto javac = find_in_path("javac");
    if (!javac) return {};
    auto dir = create_private_temp_dir("vorn-e2e-game-");
    if (!dir) return {};
    SpawnOptions spawn;
    spawn.argv = {javac->string(), "-d", dir->string(), VORN_SOURCE_DIR "/tests/e2e/game/Game.java"};
    auto child = PosixProcessStarter().start(spawn);
    if (!child || !(*child)->wait().success()) return {};
    // The jar holds the single compiled class under its package path, vorn/e2e/Game.class,
    // matching the mainClass vorn.e2e.Game that the version document names.
    std::string jar = test::zip_bytes({{"vorn/e2e/Game.class", slurp(*dir / "vorn" / "e2e" / "Game.class")}});
    fs::remove_all(*dir);
    return jar;
}

// Builds one stored instance on 1.21.11 with an empty loaderVersion, 1024 MB of RAM, and the given
// Java path and account. write_stores moves the third instance to 1.20.1.
json instance(const std::string& id, const std::string& folder, const std::string& loader, const std::string& java,
              const std::string& account) {
    return {{"id", id},         {"name", "E2E " + folder}, {"folderName", folder}, {"mcVersion", "1.21.11"},
            {"loader", loader}, {"loaderVersion", ""},      {"ramMb", 1024},        {"jvmPreset", "low"},
            {"javaPath", java}, {"accountId", account},    {"createdAt", "2026-03-01T12:00:00+00:00"}};
}

class LaunchHarness : public ::testing::Test {
protected:
    // The jar is built once for the whole suite and kept behind a static pointer, so every test
    // serves the same bytes. It is deleted after the last test.
    static void SetUpTestSuite() { jar_ = new std::string(compile_game()); }
    static void TearDownTestSuite() { delete jar_; }

    // The order matters: java_ must be set before prepare_data, because write_stores puts it into
    // every instance, and serve_game_files needs jar_ for the client download.
    void SetUp() override {
        ASSERT_FALSE(jar_->empty()) << "javac could not build the stand-in game (scripts/setup.sh installs a JDK)";
        java_ = find_in_path("java").value_or("").string();
        ASSERT_FALSE(java_.empty());
        serve_game_files();
        prepare_data();
    }

    // What a test's data root holds before the harness starts: by default the stores of write_stores().
    virtual void prepare_data() { write_stores(); }

    // The Fabric API file of 1.21.11 on the loopback Modrinth, as the companion mod's installation asks for it.
    void serve_fabric_api() {
        // The listing's sha1 is the hash of exactly the body served, and the primary file's
        // filename is the name later seen in the mods folder.
        fake.on("GET", "/files/fabric-api.jar", FakeResponse::bytes("fabric api"));
        fake.on("GET", "/modrinth/v2/project/P7dR8mSH/version",
                FakeResponse::json(json::array({{{"files",
                                                  {{{"primary", true},
                                                    {"filename", "fabric-api-0.130.0+1.21.11.jar"},
                                                    {"url", fake.url("/files/fabric-api.jar")},
                                                    {"hashes", {{"sha1", sha1("fabric api")}}}}}}}})
                                       .dump()));
    }

    void serve_game_files() {
        // Asset index and objects.
        json objects = json::object();
        // Each of the three assets is served under the first two hex characters of its hash and
        // then the full hash, so a hash "ab12…" lives at /assets/ab/ab12….
        for (int i = 0; i < 3; ++i) {
            std::string body = "e2e asset " + std::to_string(i);
            std::string hash = sha1(body);
            objects["e2e/" + std::to_string(i)] = {{"hash", hash}, {"size", body.size()}};
            fake.on("GET", "/assets/" + hash.substr(0, 2) + "/" + hash, FakeResponse::bytes(body));
        }
        std::string index = json{{"objects", objects}}.dump();
        fake.on("GET", "/meta/indexes/e2e.json", FakeResponse::json(index));

        // The natives archive holds a manifest entry and one library, and the game later logs
        // "Natives libe2e.so" from it.
        std::string natives = test::zip_bytes({{"META-INF/MANIFEST.MF", "x"}, {"linux/x64/libe2e.so", "native"}});
        fake.on("GET", "/libs/plain.jar", FakeResponse::bytes("plain"));
        fake.on("GET", "/libs/natives-linux.jar", FakeResponse::bytes(natives));
        fake.on("GET", "/maven/org/e2e/natives/1.0/natives-1.0.jar", FakeResponse::bytes("natives java"));
        // The Fabric profile lists its loader only by name, so the loader jar is fetched from its
        // Maven path under the /maven base.
        fake.on("GET", "/maven/net/fabricmc/fabric-loader/0.20.1/fabric-loader-0.20.1.jar", FakeResponse::bytes("loader"));
        fake.on("GET", "/client.jar", FakeResponse::bytes(*jar_));

        // The version document is reused for every version served. The windows-only library is
        // allowed only on windows, so it must never be downloaded here, and --width is added only
        // when has_custom_resolution is on, which the Fabric test checks it is not.
        document_ = {
            {"id", "1.21.11"},
            {"assets", "e2e"},
            {"assetIndex", {{"url", fake.url("/meta/indexes/e2e.json")}, {"sha1", sha1(index)}}},
            {"libraries",
             {{{"name", "org.e2e:plain:1.0"},
               {"downloads",
                {{"artifact",
                  {{"path", "org/e2e/plain/1.0/plain-1.0.jar"}, {"url", fake.url("/libs/plain.jar")}, {"sha1", sha1("plain")}}}}}},
              {{"name", "org.e2e:natives:1.0"},
               {"downloads",
                {{"classifiers",
                  {{"natives-linux",
                    {{"path", "org/e2e/natives/1.0/natives-1.0-natives-linux.jar"},
                     {"url", fake.url("/libs/natives-linux.jar")},
                     {"sha1", sha1(natives)}}}}}}}},
              {{"name", "org.e2e:windows-only:1.0"}, {"rules", {{{"action", "allow"}, {"os", {{"name", "windows"}}}}}}}}},
            {"downloads", {{"client", {{"url", fake.url("/client.jar")}, {"sha1", sha1(*jar_)}}}}},
            {"mainClass", "vorn.e2e.Game"},
            {"arguments",
             {{"game",
               {"--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir", "${game_directory}",
                "--assetIndex", "${assets_index_name}", "--accessToken", "${auth_access_token}", "--userType",
                "${user_type}", "--versionType", "${version_type}",
                {{"rules", {{{"action", "allow"}, {"features", {{"has_custom_resolution", true}}}}}},
                 {"value", {"--width", "${resolution_width}"}}}}}}}};
        // Registers this document as 1.21.11 and starts the manifest list; tests can add further
        // versions through serve_version.
        serve_version("1.21.11");
        // Two loaders are listed with 0.20.1 first, and launches that have no loaderVersion
        // resolve to 0.20.1.
        fake.on("GET", "/fabric/v2/versions/loader/1.21.11",
                FakeResponse::json(R"([{"loader":{"version":"0.20.1"}},{"loader":{"version":"0.19.0"}}])"));
        fake.on("GET", "/fabric/v2/versions/loader/1.21.11/0.20.1/profile/json",
                FakeResponse::json(R"({"mainClass":"vorn.e2e.Game","arguments":{"jvm":["-Dvorn.e2e.loader=fabric"]},
                                      "libraries":[{"name":"net.fabricmc:fabric-loader:0.20.1"}]})"));

        // Microsoft sign-in services for the session refresh.
        fake.on("POST", "/ms/consumers/oauth2/v2.0/token",
                FakeResponse::json(R"({"access_token":"MS-ACCESS","refresh_token":"MS-REFRESH-2","expires_in":3600})"));
        fake.on("POST", "/xbl/user/authenticate", FakeResponse::json(R"({"Token":"XBL"})"));
        fake.on("POST", "/xsts/xsts/authorize",
                FakeResponse::json(R"({"Token":"XSTS","DisplayClaims":{"xui":[{"uhs":"H"}]}})"));
        // login_with_xbox answers with kToken, so an account that refreshes its session through
        // this chain launches with that token.
        fake.on("POST", "/mc/authentication/login_with_xbox",
                FakeResponse::json(json{{"access_token", kToken}, {"expires_in", 86400}}.dump()));
        fake.on("GET", "/mc/minecraft/profile",
                FakeResponse::json(R"({"id":"PROFILE-U","name":"Steve","skins":[],"capes":[]})"));
    }

    // The same stand-in game under another version id, listed in the manifest as well.
    void serve_version(const std::string& id) {
        // Copies document_ so each version keeps the same libraries and client under its own id.
        // The manifest is registered again with every version served so far.
        json document = document_;
        document["id"] = id;
        fake.on("GET", "/meta/v/" + id + ".json", FakeResponse::json(document.dump()));
        manifest_.push_back({{"id", id},
                             {"type", "release"},
                             {"url", fake.url("/meta/v/" + id + ".json")},
                             {"releaseTime", "2025-12-01T00:00:00+00:00"}});
        fake.on("GET", "/manifest/mc/game/version_manifest_v2.json", FakeResponse::json(json{{"versions", manifest_}}.dump()));
    }

    // Changes one stored instance before the harness starts.
    void set_instance(const std::string& id, const std::string& key, const json& value) {
        // Edits instances.json in place, so it must run after prepare_data wrote the stores and
        // before a harness starts. An unknown id changes nothing.
        fs::path store = home.data_root() / "instances.json";
        json instances = json::parse(slurp(store));
        for (auto& record : instances) {
            if (record["id"] == id) record[key] = value;
        }
        testing::write_file(store, instances.dump(2));
    }

    void write_stores() {
        // The refresh token is encrypted with the key file under this home's config folder.
        // .value() throws if protection fails, which would end the setup.
        KeyFileSecretProtector protector(home.config_home() / "vorn" / "token.key");
        json accounts = json::array(
            {{{"id", "ms-00000000aa"}, {"username", "Steve"}, {"uuid", "PROFILE-U"}, {"type", "microsoft"},
              {"refreshEncrypted", protect_secret(protector, "MS-REFRESH").value()}},
             {{"id", "offline-0000aaaa"}, {"username", "Tester"}, {"uuid", "offline-uuid"}, {"type", "offline"}}});
        testing::write_file(home.data_root() / "accounts.json", accounts.dump(2));
        // The active account is the offline one, but inst-fabric names the Microsoft account, and
        // the Fabric launch runs as Steve with kToken, as its arguments show.
        testing::write_file(home.data_root() / "settings.json",
                            R"({"activeAccountId":"offline-0000aaaa","msClientId":"client-e2e","msTenant":"consumers",
                                "backupConfigsOnLaunch":false})");
        // The stored order is relied upon later: stored[0] is inst-fabric and stored[1] is
        // inst-forge.
        json instances = json::array({instance("inst-fabric", "Fabric", "fabric", java_, "ms-00000000aa"),
                                      instance("inst-forge", "Forge", "forge", java_, ""),
                                      instance("inst-old", "Old", "vanilla", java_, "")});
        instances[2]["mcVersion"] = "1.20.1";
        testing::write_file(home.data_root() / "instances.json", instances.dump(2));
        // The folders exist up front so that behave() and the tests can write into them before any
        // launch.
        for (const char* folder : {"Fabric", "Forge", "Old"}) {
            fs::create_directories(home.data_root() / "instances" / folder);
        }
    }

    void behave(const std::string& folder, const std::string& what) {
        testing::write_file(home.data_root() / "instances" / folder / "e2e-behaviour.txt", what);
    }

    // Each base URL is the fake's address plus a prefix, and the routes above begin with these
    // prefixes. For example, the /ms base makes the token request arrive at
    // /ms/consumers/oauth2/v2.0/token.
    std::vector<std::pair<std::string, std::string>> env() {
        auto vars = home.env();
        for (auto [name, path] : std::vector<std::pair<const char*, const char*>>{
                 {"VORN_VERSION_MANIFEST_URL", "/manifest"},
                 {"VORN_ASSETS_URL", "/assets"},
                 {"VORN_FABRIC_META_URL", "/fabric"},
                 {"VORN_QUILT_META_URL", "/quilt"},
                 {"VORN_FABRIC_MAVEN_URL", "/maven"},
                 {"VORN_ADOPTIUM_URL", "/adoptium"},
                 {"VORN_MS_LOGIN_URL", "/ms"},
                 {"VORN_XBL_AUTH_URL", "/xbl"},
                 {"VORN_XSTS_URL", "/xsts"},
                 {"VORN_MC_SERVICES_URL", "/mc"},
                 {"VORN_MODRINTH_URL", "/modrinth"}}) {
            vars.emplace_back(name, fake.url(path));
        }
        return vars;
    }

    // Keeps, in arrival order, only the payloads whose instanceId matches, so events from other
    // instances do not disturb the exact comparisons.
    static std::vector<json> of(const std::vector<json>& payloads, const std::string& instance_id) {
        std::vector<json> out;
        for (const auto& p : payloads) {
            if (p["instanceId"] == instance_id) out.push_back(p);
        }
        return out;
    }
    static std::vector<std::string> lines_of(const std::vector<json>& logs) {
        std::vector<std::string> out;
        // Joins level and line with one space, which is the form the Contains checks match, such
        // as "warn [Vorn] Game exited with code 7".
        for (const auto& p : logs) out.push_back(p["level"].get<std::string>() + " " + p["line"].get<std::string>());
        return out;
    }

    static std::string* jar_;
    json document_;
    json manifest_ = json::array();
    testing::TempHome home;
    test::FakeServices fake;
    std::string java_;
};

std::string* LaunchHarness::jar_ = nullptr;

// value("event", "") makes answer lines, which carry no event key, count as not an exit.
bool is_exit_of(const json& line, const std::string& instance_id) {
    return line.value("event", "") == "game-exited" && line["payload"]["instanceId"] == instance_id;
}

// The Fabric launch with the companion mod off and on: the same game, console and progress either way;
// switched on, the mod and Fabric API are in the mods folder the game starts with.
class FabricLaunch : public LaunchHarness, public ::testing::WithParamInterface<bool> {
protected:
    void serve_companion() {
        // The archive placed in the data root's bundled_mods is the one later compared byte for
        // byte in the instance's mods folder.
        testing::write_file(home.data_root() / "bundled_mods" / "VornVisuals-1.21.11.jar", "companion archive");
        serve_fabric_api();
    }
};

// The test names end in On or Off after the parameter.
INSTANTIATE_TEST_SUITE_P(Companion, FabricLaunch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST_P(FabricLaunch, GameRunsWithItsFilesAndConsoleAndReportsItsExit) {
    const bool companion = GetParam();
    if (companion) serve_companion();
    fs::path mods = home.data_root() / "instances" / "Fabric" / "mods";
    // A disabled leftover of the companion sits in mods, and with the companion off the game still
    // logs an empty mods list, so this file is not among the mods the game sees.
    testing::write_file(mods / "VornVisuals-1.21.11.jar.disabled", "stale companion");
    // Code 7 must come back both in the game-exited payload and as a warning log line.
    behave("Fabric", "exit 7");
    test::LiveHarness harness(VORN_BUILD_DIR "/vorn-harness", env());
    harness.send(json{{"id", 1},
                      {"cmd", "launch_instance"},
                      {"args", {{"instanceId", "inst-fabric"}, {"withVornVisuals", companion}}}}
                     .dump());
    json answer = harness.answer(1);
    ASSERT_EQ(answer["ok"], true) << answer;
    // The answer's value is the game's process id, which the progress and log rows below must
    // name.
    ASSERT_TRUE(answer["value"].is_number_unsigned()) << answer;
    std::string pid = std::to_string(answer["value"].get<std::uint64_t>());
    // The launch answers before the game ends, and everything below is read after the exit event,
    // so this launch's progress and logs are complete.
    ASSERT_TRUE(harness.wait_for([](const json& l) { return is_exit_of(l, "inst-fabric"); }));

    auto progress = of(harness.events("launch-progress"), "inst-fabric");
    std::vector<std::string> rows;
    for (const auto& p : progress) {
        rows.push_back(p["step"].get<std::string>() + " " + std::to_string(p["progress"].get<int>()) + " " +
                       p["detail"].get<std::string>() + " | " + p["subDetail"].get<std::string>());
    }
    std::string java_major = rows.size() > 7 ? rows[7].substr(rows[7].find("Java ")) : "";
    // The steps, percentages and texts are pinned in order. The last two rows depend on the
    // machine's Java, so only their beginnings are matched.
    EXPECT_THAT(rows, ::testing::ElementsAre(
                          "game_files 4 Fetching Mojang manifest for 1.21.11 | Resolving version metadata",
                          "game_files 10 Resolving fabric loader 0.20.1 | Downloading loader profile",
                          "java 16 Checking Java 21 runtime | Detecting local or Vorn-managed JDK",
                          "assets 32 Downloading Minecraft 1.21.11 assets | 0 of 3 files",
                          "assets 74 Downloading Minecraft 1.21.11 from Mojang · 3 of 3 files | 3 of 3 assets verified",
                          "launch 76 Downloading libraries & client JAR | Verifying SHA-1 checksums",
                          HasSubstr("launch 94 Starting Minecraft 1.21.11 | Java "),
                          HasSubstr("running 100 Running E2E Fabric (PID " + pid + ") | vorn.e2e.Game · Java ")));
    // The seventh row, "launch 94", also reports the instance's 1024 MB.
    EXPECT_THAT(rows[6], HasSubstr(" · 1024 MB RAM"));

    auto logs = lines_of(of(harness.events("game-log"), "inst-fabric"));
    EXPECT_THAT(logs, Contains("info [Vorn] Preparing E2E Fabric (1.21.11 · fabric)"));
    EXPECT_THAT(logs, Contains(HasSubstr("info [Vorn] Using Java ")));
    EXPECT_THAT(logs, Contains("info 3 of 3 files"));
    EXPECT_THAT(logs, Contains("info [Vorn] Launched E2E Fabric (PID " + pid + ")"));
    EXPECT_THAT(logs, Contains("info [main/INFO]: Game started in Fabric"));
    // The game printed its session token, and the console shows it redacted.
    EXPECT_THAT(logs, Contains("info [main/INFO]: Session token [REDACTED]"));
    EXPECT_THAT(logs, Contains("warn [main/WARN]: A warning line"));
    EXPECT_THAT(logs, Contains("error [main/ERROR]: An error line"));
    EXPECT_THAT(logs, Contains("info [main/INFO]: Natives libe2e.so"));
    EXPECT_THAT(logs, Contains("info [main/INFO]: Loader fabric"));
    // With the companion on, exactly the companion jar and Fabric API are listed, comma separated.
    // With it off, the list after "Mods " is empty.
    EXPECT_THAT(logs, Contains(companion ? "info [main/INFO]: Mods VornVisuals-1.21.11.jar,fabric-api-0.130.0+1.21.11.jar"
                                         : "info [main/INFO]: Mods "));
    EXPECT_THAT(logs, Contains("error A line on standard error"));
    EXPECT_THAT(logs, Contains("warn [Vorn] Game exited with code 7"));
    EXPECT_THAT(of(harness.events("game-exited"), "inst-fabric"),
                ::testing::ElementsAre(json{{"exitCode", 7}, {"instanceId", "inst-fabric"}}));

    // The token reached the game's arguments, and nothing else the launcher wrote.
    fs::path folder = home.data_root() / "instances" / "Fabric";
    std::string args = slurp(folder / "e2e-args.txt");
    // e2e-args.txt holds one argument per line, so each option is followed by its value on the
    // next line.
    EXPECT_THAT(args, HasSubstr(std::string("--accessToken\n") + kToken + "\n"));
    EXPECT_THAT(args, HasSubstr("--username\nSteve\n--version\n1.21.11\n--gameDir\n" + folder.string() + "\n"));
    EXPECT_THAT(args, HasSubstr("--userType\nmsa\n--versionType\nrelease\n"));
    EXPECT_THAT(args, Not(HasSubstr("--width")));
    // Every line the harness wrote, answers and events alike, is checked for the raw token.
    for (const auto& line : harness.lines()) EXPECT_THAT(line.dump(), Not(HasSubstr(kToken)));

    // Files in place; the record carries the launch's marks.
    fs::path game = home.data_root() / "game";
    EXPECT_TRUE(fs::exists(game / "versions" / "1.21.11" / "1.21.11.json"));
    // The client jar is stored under versions with exactly the compiled bytes.
    EXPECT_EQ(slurp(game / "versions" / "1.21.11" / "1.21.11.jar"), *jar_);
    EXPECT_TRUE(fs::exists(game / "libraries" / "net/fabricmc/fabric-loader/0.20.1/fabric-loader-0.20.1.jar"));
    // The windows-only library's rule allows it only on windows, so nothing of it is downloaded on
    // this machine.
    EXPECT_FALSE(fs::exists(game / "libraries" / "org/e2e/windows-only"));
    json stored = json::parse(slurp(home.data_root() / "instances.json"));
    EXPECT_EQ(stored[0]["prepared"], true);
    EXPECT_EQ(stored[0]["loader"], "fabric");
    // The companion mod fixes the loader version the launch used.
    EXPECT_EQ(stored[0]["loaderVersion"], companion ? "0.20.1" : "");
    EXPECT_EQ(stored[0]["vornVisuals"], companion);
    if (companion) {
        EXPECT_EQ(slurp(mods / "VornVisuals-1.21.11.jar"), "companion archive");
        EXPECT_EQ(slurp(mods / "fabric-api-0.130.0+1.21.11.jar"), "fabric api");
    }
    // The launch stamps lastPlayed, while the untouched Forge record stays unprepared.
    EXPECT_NE(stored[0]["lastPlayed"], "");
    EXPECT_EQ(stored[1]["prepared"], false);

    // A second launch (the stored choice decides on the companion mod) finds every game file and Fabric
    // API in place: only the manifest, the loader list when no version is set, and the profile are asked.
    fake.clear_log();
    behave("Fabric", "exit 0");
    harness.send(R"({"id":2,"cmd":"launch_instance","args":{"instanceId":"inst-fabric"}})");
    ASSERT_EQ(harness.answer(2)["ok"], true);
    std::vector<std::string> asked;
    for (const auto& r : fake.requests()) asked.push_back(r.path);
    std::vector<std::string> expected = {"/manifest/mc/game/version_manifest_v2.json",
                                         "/fabric/v2/versions/loader/1.21.11/0.20.1/profile/json"};
    // Without the companion, the stored loaderVersion is still empty, so the loader list is
    // fetched again. With it, 0.20.1 was stored and the list is not needed.
    if (!companion) expected.push_back("/fabric/v2/versions/loader/1.21.11");
    // The order of requests is not compared, and any asset, library, client or Fabric API download
    // would make the sets differ.
    EXPECT_THAT(asked, ::testing::UnorderedElementsAreArray(expected));
    ASSERT_TRUE(harness.wait_for([](const json& l) {
        return is_exit_of(l, "inst-fabric") && l["payload"]["exitCode"] == 0;
    }));
    // finish ends the session and returns the harness's exit code.
    EXPECT_EQ(harness.finish(), 0);
}

// A fresh data root: the default instance (1.21.11, companion mod on) plays with the companion archive
// of the "bundled_mods" folder built beside the executables, as an installer would have placed it.
class DefaultInstanceLaunch : public LaunchHarness {
protected:
    // No stores: the launcher makes its default instance itself.
    void prepare_data() override { serve_fabric_api(); }
};

TEST_F(DefaultInstanceLaunch, PlaysWithTheBuiltCompanionArchive) {
    // No instances.json exists before start-up, so the harness itself must create the default
    // instance, whose folder is Vorn.
    ASSERT_FALSE(fs::exists(home.data_root() / "instances.json"));
    // Writes the behaviour file into the Vorn folder ahead of time, so the default instance's game
    // exits with 0.
    behave("Vorn", "exit 0");
    test::LiveHarness harness(VORN_BUILD_DIR "/vorn-harness", env());
    harness.send(R"({"id":1,"cmd":"get_bootstrap","args":{}})");
    json record = harness.answer(1)["value"]["instances"].at(0);
    ASSERT_EQ(record["id"], "vorn-default") << record;
    ASSERT_EQ(record["vornVisuals"], true);
    // This machine's Java rather than a download: the game files come from the loopback services.
    record["javaPath"] = java_;
    // The whole record is sent back with only javaPath changed.
    harness.send(json{{"id", 2}, {"cmd", "update_instance"}, {"args", {{"updated", record}}}}.dump());
    ASSERT_EQ(harness.answer(2)["ok"], true) << harness.answer(2);

    harness.send(R"({"id":3,"cmd":"launch_instance","args":{"instanceId":"vorn-default"}})");
    json answer = harness.answer(3);
    ASSERT_EQ(answer["ok"], true) << answer;
    ASSERT_TRUE(harness.wait_for([](const json& l) { return is_exit_of(l, "vorn-default"); }));
    EXPECT_THAT(lines_of(of(harness.events("game-log"), "vorn-default")),
                Contains("info [main/INFO]: Mods VornVisuals-1.21.11.jar,fabric-api-0.130.0+1.21.11.jar"));
    // The mods folder gets a byte-for-byte copy of the bundled_mods jar built beside the
    // executables, and the data root gets no bundled_mods of its own.
    EXPECT_EQ(slurp(home.data_root() / "instances" / "Vorn" / "mods" / "VornVisuals-1.21.11.jar"),
              slurp(VORN_BUILD_DIR "/bundled_mods/VornVisuals-1.21.11.jar"));
    EXPECT_FALSE(fs::exists(home.data_root() / "bundled_mods"));

    // The update check reports the bundled line as installed at its default version.
    harness.send(R"({"id":4,"cmd":"check_updates","args":{"overrideUrl":"http://127.0.0.1:1/feed.json"}})");
    // installedMods maps each bundled line to its version: 1.21.11 to 2.0.0 and 26.x to 1.0.0.
    EXPECT_EQ(harness.answer(4)["value"]["installedMods"], json({{"1.21.11", "2.0.0"}, {"26.x", "1.0.0"}}));
    EXPECT_EQ(harness.finish(), 0);
}

TEST_F(LaunchHarness, StopRefusedSecondLaunchCrashAnalysisAndCompanionRefusal) {
    behave("Forge", "wait");
    test::LiveHarness harness(VORN_BUILD_DIR "/vorn-harness", env());
    // A null quickPlayServer is accepted like an absent one.
    harness.send(R"({"id":1,"cmd":"launch_instance","args":{"instanceId":"inst-forge","quickPlayServer":null}})");
    ASSERT_EQ(harness.answer(1)["ok"], true) << harness.answer(1);
    // Waiting for this log line makes sure the game is running before the second launch and the
    // stop are sent.
    ASSERT_TRUE(harness.wait_for([](const json& l) {
        return l.value("event", "") == "game-log" && l["payload"]["line"] == "[main/INFO]: Waiting to be stopped";
    }));
    harness.send(R"({"id":2,"cmd":"launch_instance","args":{"instanceId":"inst-forge"}})");
    // A second launch of a running instance is refused with this exact message.
    EXPECT_EQ(harness.answer(2)["error"], "This instance is already running.");

    harness.send(R"({"id":3,"cmd":"stop_instance","args":{"instanceId":"inst-forge"}})");
    // true means a running game was stopped, and its exit then carries a null exitCode and
    // "stopped" in the warning.
    EXPECT_EQ(harness.answer(3)["value"], true);
    ASSERT_TRUE(harness.wait_for([](const json& l) { return is_exit_of(l, "inst-forge"); }));
    EXPECT_THAT(of(harness.events("game-exited"), "inst-forge"),
                ::testing::ElementsAre(json{{"exitCode", nullptr}, {"instanceId", "inst-forge"}}));
    auto logs = lines_of(of(harness.events("game-log"), "inst-forge"));
    EXPECT_THAT(logs, Contains("warn [Vorn] Game exited with code stopped"));
    EXPECT_THAT(logs, Contains("info [main/INFO]: Loader none"));
    EXPECT_THAT(logs, Contains("info [main/INFO]: Session token 0"));
    // A Forge launch never reports the 10% progress that the Fabric launch uses for resolving its
    // loader.
    for (const auto& p : of(harness.events("launch-progress"), "inst-forge")) EXPECT_NE(p["progress"], 10);
    harness.send(R"({"id":4,"cmd":"stop_instance","args":{"instanceId":"inst-forge"}})");
    // Nothing runs any more, so a second stop answers false.
    EXPECT_EQ(harness.answer(4)["value"], false);

    // The companion mod needs 1.21.11 or later; the old instance then launches without it and crashes.
    harness.send(R"({"id":5,"cmd":"launch_instance","args":{"instanceId":"inst-old","withVornVisuals":true}})");
    // The companion's version requirement is checked first: the instance is 1.20.1 and the mod
    // needs 1.21.11 or above.
    EXPECT_EQ(harness.answer(5)["error"], "Vorn Visuals requires Minecraft 1.21.11 or above (this instance is 1.20.1).");
    harness.send(R"({"id":6,"cmd":"launch_instance","args":{"instanceId":"inst-old"}})");
    // Without the companion the launch goes on and fails, because the served manifest has no
    // 1.20.1.
    EXPECT_EQ(harness.answer(6)["error"], "Minecraft version 1.20.1 not found in Mojang manifest.");
    harness.send(R"({"id":7,"cmd":"launch_instance","args":{"instanceId":"nope"}})");
    // An unknown instance id is refused before anything else happens.
    EXPECT_EQ(harness.answer(7)["error"], "Instance not found");
    EXPECT_EQ(harness.finish(), 0);
}

TEST_F(LaunchHarness, CrashedGameIsExplained) {
    behave("Forge", "crash");
    test::LiveHarness harness(VORN_BUILD_DIR "/vorn-harness", env());
    harness.send(R"({"id":1,"cmd":"launch_instance","args":{"instanceId":"inst-forge"}})");
    ASSERT_EQ(harness.answer(1)["ok"], true) << harness.answer(1);
    ASSERT_TRUE(harness.wait_for([](const json& l) { return is_exit_of(l, "inst-forge"); }));
    // The crash behaviour makes the game end with code 1.
    EXPECT_EQ(of(harness.events("game-exited"), "inst-forge").at(0)["exitCode"], 1);
    harness.send(R"({"id":2,"cmd":"get_crash_analysis","args":{"instanceId":"inst-forge"}})");
    json analysis = harness.answer(2)["value"];
    EXPECT_EQ(analysis["hasLog"], true);
    EXPECT_EQ(analysis["hasCrash"], true);
    // The analysis finds both a log and a crash report: cause is the report's description line,
    // and tail holds the last log lines, here only two.
    EXPECT_EQ(analysis["cause"], "Description: Rendering overlay");
    EXPECT_EQ(analysis["tail"], json({"[main/INFO]: start", "[main/ERROR]: boom"}));
    EXPECT_EQ(harness.finish(), 0);
}

// An instance's own relative Java path counts from the launcher's working folder, for the probe and the
// start alike, although the game starts in the instance folder.
TEST_F(LaunchHarness, ARelativeJavaPathStartsTheRuntimeItProbed) {
    fs::path launcher_folder = home.path() / "launcher";
    fs::create_directories(launcher_folder / "jdk" / "bin");
    // The instance stores the relative path jdk/bin/java, which resolves to a symlink to the
    // machine's java inside launcher_folder.
    fs::create_symlink(java_, launcher_folder / "jdk" / "bin" / "java");
    set_instance("inst-forge", "javaPath", "jdk/bin/java");
    behave("Forge", "exit 0");
    // The third argument makes launcher_folder the harness's working folder, so the relative path
    // resolves there and not in the instance folder where the game runs.
    test::LiveHarness harness(VORN_BUILD_DIR "/vorn-harness", env(), launcher_folder);
    harness.send(R"({"id":1,"cmd":"launch_instance","args":{"instanceId":"inst-forge"}})");
    ASSERT_EQ(harness.answer(1)["ok"], true) << harness.answer(1);
    ASSERT_TRUE(harness.wait_for([](const json& l) { return is_exit_of(l, "inst-forge"); }));
    EXPECT_EQ(of(harness.events("game-exited"), "inst-forge").at(0)["exitCode"], 0);
    EXPECT_THAT(lines_of(of(harness.events("game-log"), "inst-forge")),
                Contains(HasSubstr(" at " + (launcher_folder / "jdk" / "bin" / "java").string())));
    EXPECT_EQ(harness.finish(), 0);
}

// Re-encodes each byte as the UTF-8 form of the Latin-1 character it stands for. Bytes below 0x80
// stay as they are, and any other byte becomes 0xC0|(c>>6) followed by 0x80|(c&0x3F), so 0xE9
// turns into 0xC3 0xA9.
std::string latin1_as_utf8(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A data root under a folder whose name is not UTF-8, and the runtime in such a folder of its own: the
// game gets the real bytes of every path (the runtime, its working folder, class path, natives and game
// folders); the text form with U+FFFD is only what is shown. A JVM reads paths in the locale's character
// set, so the game runs under a Latin-1 locale, in which every byte is a character.
TEST_F(LaunchHarness, PathsThatAreNotUtf8ReachTheGameWithTheirBytes) {
    fs::path locales = home.path() / "locales";
    fs::create_directories(locales);
    SpawnOptions make_locale;
    // Builds an ISO-8859-1 locale into a private folder, which LOCPATH below points at. The test
    // stops with a hint when the locale sources are missing.
    make_locale.argv = {"localedef", "-c", "-i", "en_US", "-f", "ISO-8859-1", (locales / "en_US.ISO-8859-1").string()};
    auto localedef = PosixProcessStarter().start(make_locale);
    ASSERT_TRUE(localedef && (*localedef)->wait().success()) << "localedef needs the locale sources (package locales)";

    // A runtime of the machine's major, so that it is the one chosen: its java copied, the rest linked.
    PosixProcessStarter starter;
    // The machine's Java major picks the game version from this table, so 21 gives 1.21.11 and 17
    // gives 1.18.2. Any other major fails the test.
    auto probe = probe_java(starter, java_);
    ASSERT_TRUE(probe);
    const std::map<std::uint32_t, std::string> version_for = {{8, "1.16.5"}, {17, "1.18.2"}, {21, "1.21.11"}, {25, "26.1"}};
    ASSERT_TRUE(version_for.count(probe->major)) << probe->major;
    const std::string& version = version_for.at(probe->major);
    // Only versions other than 1.21.11 still need serving, since SetUp already served 1.21.11.
    if (version != "1.21.11") serve_version(version);
    set_instance("inst-forge", "mcVersion", version);
    // An empty javaPath leaves the choice of runtime to the launcher.
    set_instance("inst-forge", "javaPath", "");
    behave("Forge", "exit 0");

    // The path component contains the single byte 0xE9, which on its own is not valid UTF-8.
    fs::path data_home = home.path() / "data-\xe9";
    fs::create_directories(data_home);
    // The whole data root moves under that folder, and XDG_DATA_HOME is redirected to it below.
    fs::rename(home.data_root(), data_home / "Vorn");
    fs::path root = data_home / "Vorn";
    // The JDK home is two levels above the canonical bin/java, so any symlinks on the way to java
    // are resolved first.
    fs::path jdk_home = fs::canonical(java_).parent_path().parent_path();
    fs::path runtime = root / "runtimes" / "jdk-\xe9";
    fs::create_directories(runtime / "bin");
    fs::copy_file(jdk_home / "bin" / "java", runtime / "bin" / "java");
    // The copy is set to 0755 so it stays executable, while the rest of the JDK home is linked in
    // beside bin.
    fs::permissions(runtime / "bin" / "java", fs::perms(0755));
    for (const auto& entry : fs::directory_iterator(jdk_home)) {
        if (entry.path().filename() != "bin") fs::create_symlink(entry.path(), runtime / entry.path().filename());
    }

    auto vars = env();
    for (auto& [name, value] : vars) {
        // native() keeps the raw path bytes, so the variable carries 0xE9 unchanged.
        if (name == "XDG_DATA_HOME") value = data_home.native();
    }
    vars.emplace_back("LOCPATH", locales.native());
    vars.emplace_back("LC_ALL", "en_US.ISO-8859-1");
    test::LiveHarness harness(VORN_BUILD_DIR "/vorn-harness", vars);
    harness.send(R"({"id":1,"cmd":"launch_instance","args":{"instanceId":"inst-forge"}})");
    ASSERT_EQ(harness.answer(1)["ok"], true) << harness.answer(1);
    ASSERT_TRUE(harness.wait_for([](const json& l) { return is_exit_of(l, "inst-forge"); }));
    EXPECT_EQ(of(harness.events("game-exited"), "inst-forge").at(0)["exitCode"], 0);

    // utf8_lossy gives the text form used in logs and listings, with U+FFFD in place of the
    // invalid byte.
    const std::string java_text = utf8_lossy((runtime / "bin" / "java").native());
    auto logs = lines_of(of(harness.events("game-log"), "inst-forge"));
    EXPECT_THAT(logs, Contains("info [Vorn] Using Java " + std::to_string(probe->major) + " at " + java_text));
    EXPECT_THAT(logs, Contains("info [main/INFO]: Game started in Forge"));
    EXPECT_THAT(logs, Contains("info [main/INFO]: Natives libe2e.so"));
    // The game read its arguments as Latin-1: the byte 0xE9 arrived as itself ("é"), not as U+FFFD.
    fs::path folder = root / "instances" / "Forge";
    // The game saw the folder's bytes through the Latin-1 locale, so its output holds 0xE9 as é,
    // encoded by latin1_as_utf8.
    EXPECT_THAT(slurp(folder / "e2e-args.txt"), HasSubstr("--gameDir\n" + latin1_as_utf8(folder.native()) + "\n"));

    harness.send(R"({"id":2,"cmd":"list_java_runtimes","args":{}})");
    json listed = harness.answer(2)["value"];
    // The copied runtime lies under the data root's runtimes folder, so it is listed as managed,
    // with the probed major and version text.
    EXPECT_THAT(listed, Contains(json{{"path", java_text},
                                      {"major", probe->major},
                                      {"versionText", probe->version_text},
                                      {"managed", true}}));
    EXPECT_EQ(harness.finish(), 0);
}

}  // namespace
}  // namespace vorn
