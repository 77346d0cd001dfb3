/*
 * Tests for the Vorn Visuals companion-mod helpers: choosing an archive name from a game version,
 * finding bundled archives under folder-order and permission rules, reporting local versions, and
 * checking each shipped archive's Fabric metadata. Fixtures build a temporary home holding a data
 * root, an instances folder and, where needed, a path for an executable that is never created.
 * Only its location matters for finding the "bundled_mods" folders. `install_visuals_mod` is run
 * against a local fake Modrinth, so downloads, hashes, request queries and error texts can be
 * checked without the network.
 */
#include "visuals/visuals_mod.h"

#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "lib/data_dirs.h"
#include "lib/instance_dirs.h"
#include "net/digest.h"
#include "platform/process.h"
#include "support/fake_services.h"
#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"
#include "visuals/embedded_visuals_jar.h"
#include "visuals/visuals_archives.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;
using test::FakeServices;
using testing::read_file;
using testing::write_file;

// Surrounding whitespace is trimmed. "1.21.11" must match exactly, while any major version from 26
// up maps to the 26.x archive. A single leading '+' and leading zeros are accepted, up to
// 4294967295, the largest 32-bit unsigned value. One more overflows and is rejected, as are
// pre-release suffixes, letters, '-', a doubled '+', empty text and snapshot ids.
TEST(JarForMcVersion, PicksTheArchiveOfTheGameLine) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"1.21.11", "VornVisuals-1.21.11.jar"},
        {" 1.21.11\t", "VornVisuals-1.21.11.jar"},
        {"26.1", "VornVisuals-26.x.jar"},
        {"26", "VornVisuals-26.x.jar"},
        {"+30.0.1", "VornVisuals-26.x.jar"},
        {"0026.1", "VornVisuals-26.x.jar"},
        {"4294967295.1", "VornVisuals-26.x.jar"},
        {"4294967296.1", std::nullopt},
        {"25.9", std::nullopt},
        {"1.21.10", std::nullopt},
        {"1.21.11-pre1", std::nullopt},
        {"26a.1", std::nullopt},
        {"++26", std::nullopt},
        {"-26", std::nullopt},
        {"", std::nullopt},
        {"24w14a", std::nullopt},
    };
    // The version is streamed into the failure message so the failing row is named.
    for (const auto& [version, jar] : cases) EXPECT_EQ(jar_for_mc_version(version), jar) << version;
}

// A data root and an executable placed at <base>/app/bin/vorn, so its "bundled_mods" folders are
// <base>/app/bin/bundled_mods and, two levels up, <base>/bundled_mods.
class VisualsArchives : public ::testing::Test {
  protected:
    // Only the data root is created; `exe` is just a path whose parents locate the "bundled_mods"
    // folders.
    VisualsArchives() {
        dirs.root = home.path() / "root";
        dirs.instances = home.path() / "instances";
        fs::create_directories(dirs.root);
        exe = home.path() / "app" / "bin" / "vorn";
    }
    // Maps each game line to the version text the launcher would show for it.
    std::map<std::string, std::string> report() { return local_visuals_state(dirs, exe); }

    testing::TempHome home;
    DataDirs dirs;
    std::optional<fs::path> exe;
    const std::string old_jar = "VornVisuals-1.21.11.jar";
};

TEST_F(VisualsArchives, ReportFollowsRecordsAndFiles) {
    using Report = std::map<std::string, std::string>;
    EXPECT_EQ(report(), (Report{{"1.21.11", "Not installed"}, {"26.x", "1.0.0"}}));

    write_file(dirs.root / "visuals_versions.json",
               R"({"mods":{"1.21.11":{"version":"2.3.0"},"26.x":{"version":"1.4.0"}}})");
    EXPECT_EQ(report(), (Report{{"1.21.11", "Not installed"}, {"26.x", "1.4.0"}}));
    write_file(dirs.root / "bundled_mods" / old_jar, "jar");
    EXPECT_EQ(report(), (Report{{"1.21.11", "2.3.0"}, {"26.x", "1.4.0"}}));

    write_file(dirs.root / "visuals_versions.json", "{not json");
    EXPECT_EQ(report(), (Report{{"1.21.11", "2.0.0"}, {"26.x", "1.0.0"}}));
}

// The lookup order is the data root's bundled_mods, then the folder beside the executable, then
// the one two levels up. Each write below adds an earlier-searched copy and moves the answer to
// it.
TEST_F(VisualsArchives, FoldersAreSearchedInOrder) {
    EXPECT_EQ(bundled_jar_path(dirs, old_jar, exe), std::nullopt);
    write_file(home.path() / "bundled_mods" / old_jar, "two levels up");
    EXPECT_EQ(bundled_jar_path(dirs, old_jar, exe), home.path() / "bundled_mods" / old_jar);
    EXPECT_FALSE(bundled_jar_available(dirs, old_jar, exe));  // only copies look two levels up

    write_file(home.path() / "app" / "bin" / "bundled_mods" / old_jar, "beside");
    EXPECT_EQ(bundled_jar_path(dirs, old_jar, exe), home.path() / "app" / "bin" / "bundled_mods" / old_jar);
    EXPECT_TRUE(bundled_jar_available(dirs, old_jar, exe));

    fs::create_directories(dirs.root / "bundled_mods" / old_jar);  // a directory is no archive
    EXPECT_EQ(bundled_jar_path(dirs, old_jar, exe), home.path() / "app" / "bin" / "bundled_mods" / old_jar);
    fs::remove(dirs.root / "bundled_mods" / old_jar);
    write_file(dirs.root / "bundled_mods" / old_jar, "root");
    EXPECT_EQ(bundled_jar_path(dirs, old_jar, exe), dirs.root / "bundled_mods" / old_jar);

    EXPECT_TRUE(bundled_jar_available(dirs, old_jar, std::nullopt));  // no executable: the data root alone
    EXPECT_TRUE(bundled_jar_available(dirs, "VornVisuals-26.x.jar", std::nullopt));  // built in
}

// A pipe or a link to a device is no archive, and a pipe in the state file's place reads as no state, at once.
TEST_F(VisualsArchives, PipesAndDevicesAreNeitherArchivesNorState) {
    using Report = std::map<std::string, std::string>;
    // A fifo in the data root and a device link beside the executable both occupy the archive's
    // name, but neither may count as a file.
    testing::make_fifo(dirs.root / "bundled_mods" / old_jar);
    testing::link_to_zero_device(home.path() / "app" / "bin" / "bundled_mods" / old_jar);
    const fs::path state = dirs.root / "visuals_versions.json";
    testing::make_fifo(state);
    Report answer;
    // `answers_within` fails the test if `report()` does not return in time, which catches a read
    // that would block opening the fifo state file.
    ASSERT_TRUE(testing::answers_within([&] { answer = report(); }, {state}));
    EXPECT_EQ(answer, (Report{{"1.21.11", "Not installed"}, {"26.x", "1.0.0"}}));
    EXPECT_EQ(bundled_jar_path(dirs, old_jar, exe), std::nullopt);
}

// An archive in a group- or other-writable folder is ignored, and so is a link to it from the
// trusted data root. Once the folder is closed, an other-writable archive is still ignored. Only
// when both are closed is the link accepted, and the path returned is the link's, not its
// target's.
TEST_F(VisualsArchives, ArchivesOthersCanChangeAreIgnored) {
    const fs::path up = home.path() / "bundled_mods";
    write_file(up / old_jar, "planted");
    fs::permissions(up, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(bundled_jar_path(dirs, old_jar, exe), std::nullopt);

    // A link from a safe folder into an open one counts as the file it leads to.
    write_file(dirs.root / "bundled_mods" / "unrelated", "x");
    fs::create_symlink(up / old_jar, dirs.root / "bundled_mods" / old_jar);
    EXPECT_EQ(bundled_jar_path(dirs, old_jar, exe), std::nullopt);

    fs::permissions(up, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    fs::permissions(up / old_jar, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(bundled_jar_path(dirs, old_jar, exe), std::nullopt);
    fs::permissions(up / old_jar, fs::perms::others_write, fs::perm_options::remove);
    EXPECT_EQ(bundled_jar_path(dirs, old_jar, exe), dirs.root / "bundled_mods" / old_jar);
}

// The "fabric.mod.json" of a mod archive, or null when the archive or the entry cannot be read.
nlohmann::json fabric_mod_json(std::string_view bytes) {
    // The error struct must be initialised before libzip can fill it.
    zip_error_t err;
    zip_error_init(&err);
    // A free flag of 0 keeps libzip from freeing `bytes`, which the caller still owns.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (source == nullptr) return nullptr;
    // ZIP_CHECKCONS makes the open reject archives whose directory is inconsistent. When the open
    // fails, the source is still ours to free.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (archive == nullptr) {
        zip_source_free(source);
        return nullptr;
    }
    nlohmann::json meta;
    zip_stat_t st;
    // A missing entry leaves `meta` as a default-constructed null json.
    if (zip_stat(archive, "fabric.mod.json", 0, &st) == 0) {
        std::string text(st.size, '\0');
        if (zip_file_t* file = zip_fopen(archive, "fabric.mod.json", 0)) {
            // A short read leaves `meta` null. Parsing with exceptions off turns malformed text
            // into a discarded value, so `is_object()` fails for it too.
            if (zip_fread(file, text.data(), text.size()) == static_cast<zip_int64_t>(text.size()))
                meta = nlohmann::json::parse(text, nullptr, false);
            zip_fclose(file);
        }
    }
    // Closing the archive also releases the buffer source it took over.
    zip_close(archive);
    return meta;
}

// The 26.x archive is built into the program; every other line's is built into the "bundled_mods" folder
// beside the executables. Each is a Fabric mod for its own line.
TEST(CompanionArchives, EachIsAFabricModForItsLine) {
    // VORN_BUILD_DIR is a build-time definition naming the build folder, where the 1.21.11 archive
    // is produced.
    const fs::path bundled = fs::path(VORN_BUILD_DIR) / "bundled_mods";
    struct Case {
        std::string line, bytes, version, minecraft;
    };
    const Case cases[] = {
        {"26.x", std::string(embedded_visuals_jar()), "1.0.0", ">=26.1"},
        {"1.21.11", read_file(bundled / "VornVisuals-1.21.11.jar"), "2.0.0", "1.21.11"},
    };
    for (const auto& c : cases) {
        auto meta = fabric_mod_json(c.bytes);
        ASSERT_TRUE(meta.is_object()) << c.line;
        EXPECT_EQ(meta["id"], "vornvisuals") << c.line;
        EXPECT_EQ(meta["version"], c.version) << c.line;
        EXPECT_EQ(meta["environment"], "client") << c.line;
        EXPECT_EQ(meta["depends"]["fabricloader"], ">=0.18.0") << c.line;
        EXPECT_EQ(meta["depends"]["minecraft"], c.minecraft) << c.line;
        EXPECT_TRUE(meta["depends"].contains("fabric-api")) << c.line;
        // Each line's row in kVisualsLines must carry the same default version that its archive
        // declares in fabric.mod.json.
        auto row = std::find_if(kVisualsLines.begin(), kVisualsLines.end(),
                                [&](const VisualsLine& l) { return l.game_line == c.line; });
        ASSERT_NE(row, kVisualsLines.end());
        EXPECT_EQ(row->default_version, c.version);
    }
}

// The build's folder passes the rule for archives handed to the game, whatever the umask of the build:
// the launcher beside it finds the archive there.
TEST(CompanionArchives, BuiltFolderIsTrustedWhateverTheUmask) {
    testing::TempHome home;
    DataDirs dirs;
    dirs.root = home.path() / "root";
    const std::string jar = "VornVisuals-1.21.11.jar";
    // Canonicalised so the expected paths compare equal to what `bundled_jar_path` resolves.
    const fs::path built = fs::canonical(VORN_BUILD_DIR);
    EXPECT_EQ(bundled_jar_path(dirs, jar, built / "vorn-launcher"), built / "bundled_mods" / jar);
    EXPECT_TRUE(bundled_jar_available(dirs, jar, built / "vorn-launcher"));

    // A build under umask 002 (and over a folder left group-writable) still makes a trusted folder.
    const fs::path app = home.path() / "app";
    fs::create_directories(app / "bundled_mods");
    fs::permissions(app / "bundled_mods", fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    SpawnOptions spawn;
    // The shell sets umask 002 and then execs the archive tool; `$0` is the tool's path and `$@`
    // its arguments.
    spawn.argv = {"/bin/sh", "-c", "umask 002; exec \"$0\" \"$@\"", VORN_BUILD_DIR "/vorn-make-mod-archive",
                  "--jar", VORN_SOURCE_DIR "/resources/vorn-visuals-1.21.11", (app / "bundled_mods" / jar).string()};
    auto child = PosixProcessStarter().start(spawn);
    ASSERT_TRUE(child);
    ASSERT_TRUE((*child)->wait().success());
    // Despite the umask and the group-writable folder made above, the tool leaves the folder at
    // 0755 and the archive at 0644, which passes the writable-by-others rule.
    EXPECT_EQ(fs::status(app / "bundled_mods").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(app / "bundled_mods" / jar).permissions() & fs::perms::all, fs::perms(0644));
    // The executable path app/vorn-launcher puts app/bundled_mods beside it, and the copy there
    // matches the build's byte for byte.
    EXPECT_EQ(bundled_jar_path(dirs, jar, app / "vorn-launcher"), app / "bundled_mods" / jar);
    EXPECT_EQ(read_file(app / "bundled_mods" / jar), read_file(built / "bundled_mods" / jar));
}

// Only names starting "fabric-api", in any case, and ending ".jar" count. Each name gets its own
// folder so earlier files cannot affect later rows, and a missing folder counts as no jar.
TEST(FabricApiFiles, NamesAndPrimaryFiles) {
    testing::TempHome home;
    const std::pair<const char*, bool> names[] = {
        {"Fabric-API-0.99.jar", true}, {"fabric-api.jar", true},    {"fabricapi.jar", false},
        {"my-fabric-api.jar", false},  {"fabric-api-1.zip", false}, {"fabric-api", false},
    };
    for (const auto& [name, counts] : names) {
        fs::path folder = home.path() / name;
        write_file(folder / name, "x");
        EXPECT_EQ(has_fabric_api_jar(folder), counts) << name;
    }
    EXPECT_FALSE(has_fabric_api_jar(home.path() / "missing"));

    // Only a boolean true "primary" counts, and the first such entry wins, so n=3 is chosen over
    // n=4 and the string "true" is skipped. Non-object elements are tolerated and yield nothing.
    auto files = nlohmann::json::parse(
        R"([{"n":1},{"n":2,"primary":"true"},{"n":3,"primary":true},{"n":4,"primary":true}])");
    EXPECT_EQ(first_primary_file(files).value()["n"], 3);
    EXPECT_EQ(first_primary_file(nlohmann::json::parse(R"([{"primary":false}, 5])")), std::nullopt);
}

// install_visuals_mod against a loopback Modrinth.
class InstallVisualsMod : public ::testing::Test {
  protected:
    // The instance starts as a fabric 26.1 pack in folder "Pack"; each test changes only what it
    // needs.
    InstallVisualsMod() {
        dirs.root = home.path() / "root";
        dirs.instances = home.path() / "instances";
        fs::create_directories(dirs.root);
        endpoints.modrinth = fake.url();
        http = HttpClient::create(HttpProfile::shared()).value();
        instance.folder_name = "Pack";
        instance.mc_version = "26.1";
        instance.loader = "fabric";
        mods = instance_dir(dirs, "Pack") / "mods";
    }
    Status install(bool enabled = true) {
        return install_visuals_mod(*http, endpoints, dirs, instance, enabled);
    }
    // Replaces the fake's answer to the version lookup path with the given body and status.
    void serve_versions(const std::string& body, int status = 200) {
        fake.on("GET", lookup, FakeResponse::json(body, status));
    }

    testing::TempHome home;
    FakeServices fake;
    DataDirs dirs;
    ServiceEndpoints endpoints;
    HttpClientPtr http;
    Instance instance;
    fs::path mods;
    const std::string lookup = "/v2/project/P7dR8mSH/version";
};

// Installing removes other lines' archives and the disabled copy of its own, leaves no temporary
// file, and keeps unrelated mods. A present Fabric API jar means no request is made. A copy in the
// data root's bundled_mods replaces the built-in bytes. Disabling removes only the archive.
TEST_F(InstallVisualsMod, LeavesOnlyTheArchiveOfItsLine) {
    write_file(mods / "fabric-api-0.130.0.jar", "api");
    write_file(mods / "VornVisuals-1.21.11.jar", "old");
    write_file(mods / "VornVisuals-26.x.jar.disabled", "off");
    write_file(mods / "other.jar", "keep");
    ASSERT_TRUE(install());
    EXPECT_EQ(read_file(mods / "VornVisuals-26.x.jar"), std::string(embedded_visuals_jar()));
    EXPECT_FALSE(fs::exists(mods / "VornVisuals-1.21.11.jar"));
    EXPECT_FALSE(fs::exists(mods / "VornVisuals-26.x.jar.disabled"));
    EXPECT_FALSE(fs::exists(mods / ".VornVisuals-26.x.jar.tmp"));
    EXPECT_TRUE(fs::exists(mods / "other.jar"));
    EXPECT_EQ(fake.requests().size(), 0u);  // Fabric API was there

    write_file(dirs.root / "bundled_mods" / "VornVisuals-26.x.jar", "newer from the feed");
    ASSERT_TRUE(install());
    EXPECT_EQ(read_file(mods / "VornVisuals-26.x.jar"), "newer from the feed");

    ASSERT_TRUE(install(false));
    EXPECT_FALSE(fs::exists(mods / "VornVisuals-26.x.jar"));
    EXPECT_TRUE(fs::exists(mods / "fabric-api-0.130.0.jar"));
}

// Each case first plants a 26.x archive, and each refusal must still have removed it, so old files
// are cleared before any check can refuse. The loader check is case-sensitive, and a missing
// 1.21.11 archive names both the running test binary's folder and the data root.
TEST_F(InstallVisualsMod, RefusalsAfterTheOldFilesAreGone) {
    write_file(mods / "fabric-api.jar", "api");
    struct Case {
        std::string mc_version, loader, error;
    };
    const Case cases[] = {
        {"1.20.1", "fabric",
         "Vorn Visuals supports Minecraft 1.21.11 and above (26.x). Switch this instance to 1.21.11 or 26.3 "
         "to use "
         "Vorn Visuals."},
        {"26.1", "Fabric", "Vorn Visuals requires the Fabric mod loader."},
        // The places this build looks in: beside the running executable, and in the data root.
        {"1.21.11", "fabric",
         "Could not find bundled_mods/VornVisuals-1.21.11.jar beside " +
             fs::canonical(VORN_BUILD_DIR "/tests/vorn_tests").string() + " or in " +
             (dirs.root / "bundled_mods").string() + "."},
    };
    for (const auto& c : cases) {
        write_file(mods / "VornVisuals-26.x.jar", "old");
        instance.mc_version = c.mc_version;
        instance.loader = c.loader;
        auto result = install();
        ASSERT_FALSE(result) << c.mc_version;
        EXPECT_EQ(result.error(), c.error);
        EXPECT_FALSE(fs::exists(mods / "VornVisuals-26.x.jar")) << c.mc_version;
    }
    // A folder in the way is no game holding the archive: the text says what is there.
    instance.mc_version = "26.1";
    instance.loader = "fabric";
    // A folder with a file inside sits at the archive's name, so putting the archive in place
    // cannot replace it.
    write_file(mods / "VornVisuals-26.x.jar" / "inside", "x");
    auto blocked = install();
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), "Could not put Vorn Visuals in place: " + (mods / "VornVisuals-26.x.jar").string() +
                                   " is a folder; move it away and try again.");
    EXPECT_FALSE(fs::exists(mods / ".VornVisuals-26.x.jar.tmp"));  // the copy in progress goes too
}

// Of the two files, only the primary one is downloaded. Its filename loses the "sub/" part, and
// its SHA-1 is checked against the served bytes. The full version text, space included, is sent
// URL-encoded in one lookup request with the launcher's User-Agent.
TEST_F(InstallVisualsMod, FetchesFabricApiFromModrinth) {
    const std::string jar = "fabric api bytes";
    fake.on("GET", "/files/api.jar", FakeResponse::bytes(jar));
    serve_versions(R"([{"files":[
        {"primary":false,"filename":"fabric-api-sources.jar","url":")" +
                   fake.url("/files/sources.jar") + R"("},
        {"primary":true,"filename":"sub/fabric-api-0.130.0+26.1.jar","url":")" +
                   fake.url("/files/api.jar") + R"(","hashes":{"sha1":")" +
                   digest_hex(DigestKind::Sha1, jar) + R"("}}]},
        {"files":[]}])");
    instance.mc_version = "26.1 pre";
    ASSERT_TRUE(install());
    EXPECT_EQ(read_file(mods / "fabric-api-0.130.0+26.1.jar"), jar);
    EXPECT_TRUE(fs::exists(mods / "VornVisuals-26.x.jar"));
    ASSERT_EQ(fake.requests_to(lookup).size(), 1u);
    EXPECT_EQ(fake.requests_to(lookup)[0].query,
              "loaders=%5B%22fabric%22%5D&game_versions=%5B%2226.1%20pre%22%5D");
    EXPECT_EQ(fake.requests_to(lookup)[0].header("User-Agent"),
              "VornLauncher/1.0.0 (support@vornlauncher.net)");
}

// Malformed or unusable answers each give their own error text. A filename that is not a string,
// or that reduces to "..", falls back to "fabric-api.jar".
TEST_F(InstallVisualsMod, FabricApiAnswersThatCannotBeUsed) {
    const std::string file_url = fake.url("/files/api.jar");
    fake.on("GET", "/files/api.jar", FakeResponse::bytes("api"));
    struct Case {
        std::string body;
        int status;
        std::string error;  // empty: installs, and the file's name is `saved_as`
        std::string saved_as;
    };
    const Case cases[] = {
        {R"({"error":"not_found"})", 404, "Invalid Modrinth Fabric API response", ""},
        {"[]", 200, "No Fabric API build found on Modrinth for Minecraft 26.1.", ""},
        {"[5]", 200, "Missing Fabric API files", ""},
        {R"([{"files":{}}])", 200, "Missing Fabric API files", ""},
        {R"([{"files":[]}])", 200, "No downloadable Fabric API jar found", ""},
        {R"([{"files":[{"filename":"x.jar"}]}])", 200, "Missing Fabric API download URL", ""},
        {R"([{"files":[{"filename":"x.jar","url":")" + file_url + R"(","hashes":{"sha1":"00"}}]}])", 200,
         "SHA-1 mismatch for " + file_url, ""},
        {R"([{"files":[{"filename":"a/..","url":")" + file_url + R"("}]}])", 200, "", "fabric-api.jar"},
        {R"([{"files":[{"filename":7,"url":")" + file_url + R"("}]}])", 200, "", "fabric-api.jar"},
    };
    for (const auto& c : cases) {
        // Clearing the folder removes any Fabric API jar from the previous case, so every case
        // does a fresh lookup.
        fs::remove_all(mods);
        serve_versions(c.body, c.status);
        auto result = install();
        if (c.error.empty()) {
            EXPECT_TRUE(result) << c.body << ": " << (result ? "" : result.error());
            EXPECT_EQ(read_file(mods / c.saved_as), "api") << c.body;
        } else {
            ASSERT_FALSE(result) << c.body;
            EXPECT_EQ(result.error(), c.error) << c.body;
        }
    }
    fs::remove_all(mods);
    // A dropped connection keeps the version in the error prefix, followed by the client's own
    // text.
    fake.on("GET", lookup, FakeResponse::dropped());
    auto dropped = install();
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error().rfind("Failed fetching Fabric API for 26.1: ", 0), 0u) << dropped.error();
    // A page that is not JSON: the client's decoding text alone, without the parser's quote of the page.
    fake.on("GET", lookup, FakeResponse::text("<html>", 503, "text/html"));
    auto not_json = install();
    ASSERT_FALSE(not_json);
    EXPECT_EQ(not_json.error(), "error decoding response body");
}

}  // namespace
}  // namespace vorn
