// The modpack commands end to end: the harness with its real dispatcher against the loopback fakes.
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "modpacks/raw_zip.h"
#include "net/digest.h"
#include "support/fake_services.h"
#include "support/harness_process.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

using nlohmann::json;
using test::FakeResponse;

class ModpackCommands : public ::testing::Test {
  protected:
    // Joins each call as one JSON line, points every service URL the harness reads at the loopback
    // fake, runs the harness once over all lines and returns the result so callers can read
    // answers by id and events by name; any nonzero exit fails the test with the harness's
    // standard error attached.
    test::HarnessRun run(const std::vector<json>& calls) {
        std::vector<std::string> lines;
        for (const auto& c : calls) lines.push_back(c.dump());
        auto env = home.env();
        env.emplace_back("VORN_CURSEFORGE_API_URL", fake.url("/cfapi"));
        env.emplace_back("VORN_CURSEFORGE_FILES_URL", fake.url("/cffiles"));
        env.emplace_back("VORN_CURSEFORGE_CDN_URL", fake.url("/cdn"));
        env.emplace_back("VORN_FABRIC_META_URL", fake.url("/fabric"));
        // Keeps requests to the loopback fake from going through a proxy set in the test's
        // environment.
        env.emplace_back("NO_PROXY", "127.0.0.1,localhost,::1");
        auto result = test::run_harness(VORN_BUILD_DIR "/vorn-harness", lines, env);
        EXPECT_EQ(result.exit_code, 0) << result.errors;
        return result;
    }
    // The id is what answer(id) and answer_text(id) use to find this call's reply among the output
    // lines.
    static json call(int id, const char* cmd, json args) {
        return {{"id", id}, {"cmd", cmd}, {"args", args}};
    }

    // Each test gets its own temporary home and fake services, so runs never share stored
    // instances or routes.
    testing::TempHome home;
    test::FakeServices fake;
};

TEST_F(ModpackCommands, ImportThenExport) {
    fake.on("GET", "/files/a.jar", FakeResponse::bytes("AAA"));
    // The CurseForge manifest below names project 5 and file 55; this route resolves that file's
    // name, and the CDN route below serves its bytes.
    fake.on("GET", "/cffiles/5", FakeResponse::json(R"({"files":[{"id":55,"name":"cf.jar"}]})"));
    fake.on("GET", "/cdn/files/0/55/cf.jar", FakeResponse::bytes("CF"));
    // Only one loader version is served here; call 3 expects the folder import to report 0.16.9 as
    // its loaderVersion.
    fake.on("GET", "/fabric/v2/versions/loader/1.21.4",
            FakeResponse::json(R"([{"loader":{"version":"0.16.9"}}])"));
    // The sha1 is computed over the exact bytes the fake serves at /files/a.jar, so the downloaded
    // file matches its listed hash.
    json index = {{"name", "Harness Pack"},
                  {"dependencies", {{"minecraft", "1.21.1"}, {"fabric-loader", "0.16.9"}}},
                  {"files",
                   {{{"path", "mods/a.jar"},
                     {"downloads", {fake.url("/files/a.jar")}},
                     {"hashes", {{"sha1", digest_hex(DigestKind::Sha1, "AAA")}}}}}}};
    auto mrpack = home.path() / "in" / "pack.mrpack";
    // The single overrides entry is why the answer expects overridesCopied to be 1.
    testing::write_raw_zip(mrpack, {{"modrinth.index.json", index.dump()}, {"overrides/config/c.txt", "c"}});
    auto cfzip = home.path() / "in" / "cf.zip";
    testing::write_raw_zip(cfzip,
                           {{"manifest.json", R"({"name":"CF","files":[{"projectID":5,"fileID":55}]})"}});
    auto folder = home.path() / "in" / "Old Instance";
    testing::write_file(folder / "mods" / "m.jar", "m");

    // Calls 4 and 5 must fail: call 4 names an archive that does not exist, and call 5 passes
    // "path" where "folderPath" is expected.
    auto imports =
        run({call(1, "import_modpack_archive", {{"filePath", mrpack.string()}}),
             call(2, "import_modpack_archive", {{"filePath", cfzip.string()}}),
             call(3, "import_instance_folder", {{"folderPath", folder.string()}}),
             call(4, "import_modpack_archive", {{"filePath", (home.path() / "none.zip").string()}}),
             call(5, "import_instance_folder", {{"path", folder.string()}})});
    auto pack = imports.answer(1);
    ASSERT_EQ(pack["ok"], true) << pack;
    EXPECT_EQ(pack["value"]["filesDownloaded"], 1);
    EXPECT_EQ(pack["value"]["overridesCopied"], 1);
    EXPECT_EQ(pack["value"]["instance"]["name"], "Harness Pack");
    ASSERT_EQ(imports.answer(2)["ok"], true) << imports.answer(2);
    EXPECT_EQ(imports.answer(2)["value"]["filesDownloaded"], 1);
    ASSERT_EQ(imports.answer(3)["ok"], true) << imports.answer(3);
    EXPECT_EQ(imports.answer(3)["value"]["instance"]["loaderVersion"], "0.16.9");
    EXPECT_EQ(imports.answer(4)["error"], "CurseForge modpack zip not found: " + (home.path() / "none.zip").string());
    EXPECT_EQ(imports.answer(5)["ok"], false);

    // One job id per import, each the whole UUID; every import ends with "Done".
    std::map<std::string, std::vector<std::string>> jobs;
    // Groups progress stages by job id; only three groups are expected from five calls, so the two
    // failing imports add no job of their own.
    for (const auto& e : imports.events("import-progress"))
        jobs[e["payload"]["jobId"].get<std::string>()].push_back(e["payload"]["stage"].get<std::string>());
    ASSERT_EQ(jobs.size(), 3u);
    for (const auto& [id, stages] : jobs) {
        // 36 characters is a UUID in its usual text form: 32 hex digits and 4 hyphens.
        EXPECT_EQ(id.size(), 36u);
        EXPECT_EQ(stages.back(), "Done");
    }

    auto stored = json::parse(testing::read_file(home.data_root() / "instances.json"));
    ASSERT_EQ(stored.size(), 4u);  // the default instance and three imports
    std::string pack_id = pack["value"]["instance"]["id"];
    auto out = home.path() / "out" / "exported.mrpack";
    std::filesystem::create_directories(out.parent_path());
    // A second harness run on the same home reads the instances stored by the first run; call 2
    // names an unknown instance and call 3 leaves out outputPath.
    auto exports = run({call(1, "export_mrpack", {{"instanceId", pack_id}, {"outputPath", out.string()}}),
                        call(2, "export_mrpack", {{"instanceId", "inst-none"}, {"outputPath", out.string()}}),
                        call(3, "export_mrpack", {{"instanceId", pack_id}})});
    // Compared as exact text, so field order and the value 2 must match.
    EXPECT_EQ(exports.answer_text(1), R"({"id":1,"ok":true,"value":2})");
    EXPECT_EQ(exports.answer_text(2), R"({"id":2,"ok":false,"error":"Instance not found"})");
    EXPECT_EQ(exports.answer(3)["ok"], false);
    EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace vorn
