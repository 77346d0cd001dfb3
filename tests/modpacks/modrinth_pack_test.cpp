// Modpack installation end to end: the harness against a loopback Modrinth and file host, with a small
// archive built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/startup.h"
#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "modpacks/fake_modrinth.h"
#include "modpacks/raw_zip.h"
#include "support/zip_fixture.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::FakeModrinth;
using test::FakeResponse;
using test::FakeServices;

// Builds an in-memory archive with the given index and one file under overrides/, so each install
// of it reports exactly one override copied.
std::string pack_bytes(json index) {
    return test::zip_bytes(
        {{"modrinth.index.json", index.dump()}, {"overrides/config/pack.txt", "from the pack"}});
}

// Each test gets a fresh home, a temporary folder handed to the harness as TMPDIR, and a loopback
// service on which the fake Modrinth registers projects, versions and files.
class ModrinthPack : public ::testing::Test {
  protected:
    // The folder must exist before any harness run, because the harness is pointed at it and
    // temp_files walks it afterwards.
    ModrinthPack() { fs::create_directories(temp); }

    // The id is what answer(id) and answer_text(id) use to find this command's reply among several
    // sent in one run.
    std::string install(int id, const std::string& project) {
        return json{{"id", id}, {"cmd", "modrinth_install_pack"}, {"args", {{"projectId", project}}}}.dump();
    }
    test::HarnessRun run(const std::vector<std::string>& lines) {
        // All lines go to one harness process, so the store and the temporary folder carry over
        // from one command to the next within a run.
        auto result = test::run_modrinth_harness(home, fake, lines, {{"TMPDIR", temp.string()}});
        // A nonzero exit is recorded but does not end the test, so the answers can still be
        // checked and shown.
        EXPECT_EQ(result.exit_code, 0) << result.errors;
        return result;
    }
    // A pack project whose one version offers this archive.
    void pack_project(const std::string& id, json project, const std::string& archive) {
        modrinth.project(id, std::move(project));
        // The version list is registered under game version "all" and no loader, which is the one
        // unfiltered request the install's lookup sends.
        modrinth.versions(id, "all", "",
                          json::array({FakeModrinth::version(
                              "v" + id, json::array({modrinth.file(id + ".mrpack", archive)}))}));
    }
    // A project titled by its id whose one version lists this file object.
    void pack_file_project(const std::string& id, json file) {
        // The file object goes in as given, so a test can hand over one with a missing URL or a
        // wrong digest.
        modrinth.project(id, {{"title", id}});
        modrinth.versions(id, "all", "", json::array({FakeModrinth::version("v" + id, json::array({file}))}));
    }
    json stored_instances() const {
        // The fresh home already holds one record, which is why the counts below start at 1 and
        // grow by one per successful install.
        return json::parse(testing::read_file(home.data_root() / "instances.json"));
    }
    // The names in the instances folder, sorted.
    std::vector<std::string> instances_folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home.data_root() / "instances"))
            names.push_back(entry.path().filename());
        // Sorting makes the comparison independent of the order in which the directory walk yields
        // names.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<fs::path> temp_files() const {
        std::vector<fs::path> files;
        // The walk is recursive, so a leftover folder and anything inside it both show; paths are
        // relative to temp, so an empty vector means nothing at all is left.
        for (const auto& entry : fs::recursive_directory_iterator(temp))
            files.push_back(entry.path().lexically_relative(temp));
        std::sort(files.begin(), files.end());
        return files;
    }

    testing::TempHome home;
    fs::path temp = home.path() / "tmp";
    FakeServices fake;
    FakeModrinth modrinth{fake};
    // The shared index names its own name, summary and dependencies; tests copy it and drop one
    // member to see which source the install then uses.
    const json index = {{"formatVersion", 1},
                        {"game", "minecraft"},
                        {"versionId", "1.0.0"},
                        {"name", "Index Name"},
                        {"summary", "Index summary"},
                        {"files", json::array()},
                        {"dependencies", {{"minecraft", "1.21.1"}, {"fabric-loader", "0.16.0"}}}};
};

TEST_F(ModrinthPack, InstallsAndStoresTheRecord) {
    pack_project(
        "P", {{"title", "Pack Title"}, {"icon_url", "https://cdn/p.png"}, {"description", "From Modrinth"}},
        pack_bytes(index));
    // A copy without "name" shows which name the install falls back to.
    auto unnamed = index;
    unnamed.erase("name");
    pack_project("Q", {{"title", "Quiet Pack"}, {"description", ""}}, pack_bytes(unnamed));

    auto result = run({install(1, "P")});
    ASSERT_EQ(result.answer(1)["ok"], true) << result.answer_text(1);
    auto instance = result.answer(1)["value"]["instance"];
    // The index's name wins over the project title "Pack Title".
    EXPECT_EQ(instance["name"], "Index Name");
    EXPECT_EQ(instance["icon"], "https://cdn/p.png");
    EXPECT_EQ(instance["sourceId"], "P");
    EXPECT_EQ(instance["source"], "modrinth");
    // The summary comes from the project's description when that is not empty; for Q, whose
    // description is empty, it is the index's summary instead.
    EXPECT_EQ(instance["summary"], "From Modrinth");
    EXPECT_EQ(instance["mcVersion"], "1.21.1");
    EXPECT_EQ(result.answer(1)["value"]["overridesCopied"], 1);
    auto stored = stored_instances();
    // The home's original record plus the new one, which is appended last.
    ASSERT_EQ(stored.size(), 2u);
    // Both sides are dumped and parsed again, so the stored record and the answered instance are
    // compared as JSON values.
    EXPECT_EQ(json::parse(stored[1].dump()), json::parse(instance.dump()));

    // The command's two events under one job id, then the import's under another.
    auto events = result.events("import-progress");
    // At least the command's two events plus the import's "Parsing" and "Done".
    ASSERT_GE(events.size(), 4u);
    const auto job = events[0]["payload"]["jobId"].get<std::string>();
    // The expected payloads are compared as dumped text, so member order is checked as well as the
    // values.
    const std::string head = R"({"jobId":")" + job + R"(","source":"modrinth",)";
    EXPECT_EQ(events[0]["payload"].dump(),
              head + R"("stage":"Fetching","progress":5,"detail":"Fetching Modrinth modpack metadata..."})");
    EXPECT_EQ(events[1]["payload"].dump(),
              head + R"("stage":"Downloading","progress":12,"detail":"Downloading Pack Title.mrpack..."})");
    // Every import event carries a job id other than the command's.
    for (std::size_t i = 2; i < events.size(); ++i) EXPECT_NE(events[i]["payload"]["jobId"], job);
    EXPECT_EQ(events[2]["payload"]["stage"], "Parsing");
    EXPECT_EQ(events.back()["payload"]["stage"], "Done");
    // The temporary archive and its folder are gone.
    EXPECT_EQ(temp_files(), std::vector<fs::path>{});

    // No icon gives an empty one; no name in the index takes the project's title, not the archive's stem.
    auto second = run({install(2, "Q")});
    // This is a second harness run against the same home, so the store now holds the original
    // record and both packs.
    ASSERT_EQ(second.answer(2)["ok"], true) << second.answer_text(2);
    auto q = second.answer(2)["value"]["instance"];
    EXPECT_EQ(q["name"], "Quiet Pack");
    EXPECT_EQ(q["icon"], "");
    EXPECT_EQ(q["summary"], "Index summary");
    EXPECT_EQ(stored_instances().size(), 3u);
}

TEST_F(ModrinthPack, FailuresLeaveNoRecord) {
    // The project request itself is dropped, so the failure comes from the client before any
    // version is looked up.
    fake.on("GET", "/v2/project/gone", FakeResponse::dropped());
    // A project with no version list registered.
    modrinth.project("none", json::object());
    modrinth.project("nofile", {{"title", "No File"}});
    // The version exists, but its files array is empty.
    modrinth.versions("nofile", "all", "", json::array({FakeModrinth::version("v", json::array())}));
    pack_file_project("nourl", {{"filename", "x.mrpack"}});
    // A good archive under a wrong digest of either kind, and an address the client must refuse.
    for (const auto& [kind, length] : {std::pair{"sha1", 40}, std::pair{"sha512", 128}}) {
        // The archive itself is valid; only the digest is replaced by a string of 'f' of that
        // digest's hex length, so the check is the only thing that can fail.
        auto mismatch = modrinth.file(std::string(kind) + ".mrpack", pack_bytes(index));
        mismatch["hashes"][kind] = std::string(length, 'f');
        pack_file_project(kind, mismatch);
    }
    pack_file_project("local", {{"url", "file:///etc/hostname"}});

    // All seven run in one process, so each failure must also leave the process able to answer the
    // commands after it.
    auto result = run({install(1, "gone"), install(2, "none"), install(3, "nofile"), install(4, "nourl"),
                       install(5, "sha1"), install(6, "sha512"), install(7, "local")});
    auto error_of = [&](int id) {
        EXPECT_EQ(result.answer(id)["ok"], false) << result.answer_text(id);
        // A non-string error turns into "", so the empty() check below fails in that case too.
        return result.answer(id)["error"].is_string() ? result.answer(id)["error"].get<std::string>() : "";
    };
    // Only the presence of some text is checked here, since the wording for a dropped connection
    // comes from the client.
    EXPECT_FALSE(error_of(1).empty());
    EXPECT_EQ(error_of(2), "No downloadable modpack version found for none");
    EXPECT_EQ(error_of(3), "Modpack version has no .mrpack file");
    EXPECT_EQ(error_of(4), "Missing .mrpack URL");
    EXPECT_EQ(error_of(5), "SHA-1 mismatch for " + fake.url("/files/sha1.mrpack"));
    EXPECT_EQ(error_of(6), "SHA-512 mismatch for " + fake.url("/files/sha512.mrpack"));
    // Only the prefix is fixed; the client's own reason follows it.
    EXPECT_EQ(error_of(7).rfind("Network error for file:///etc/hostname: ", 0), 0u) << error_of(7);
    // No import started, nothing is left in the temporary folder, no record was made.
    for (const auto& event : result.events("import-progress")) {
        // Only the command's own stages may appear; a "Parsing" or "Done" event would mean an
        // import began.
        EXPECT_TRUE(event["payload"]["stage"] == "Fetching" || event["payload"]["stage"] == "Downloading")
            << event.dump();
    }
    EXPECT_EQ(temp_files(), std::vector<fs::path>{});
    EXPECT_EQ(instances_folder(), std::vector<std::string>{});
    EXPECT_EQ(stored_instances().size(), 1u);
}

// The download never goes to the shared temporary folder, and no job leaves it behind: a failed import
// removes it and what it unpacked, and what an interrupted installation left is removed by the next one.
TEST_F(ModrinthPack, NoDownloadIsLeftBehind) {
    // A leftover shaped like one an interrupted install leaves in the data root; the installs
    // below must remove it.
    const fs::path stale = home.data_root() / ".modrinth-pack.download-Xy12Ab" / "vorn-pack-deadbeef.mrpack";
    testing::write_file(stale, "half a pack");
    // The find below works only because the entry text appears uncompressed in these bytes; find
    // would give npos otherwise.
    std::string crc = testing::raw_zip_bytes({{"modrinth.index.json", index.dump()},
                                              {"overrides/config/first.txt", "unpacked first"},
                                              {"overrides/config/crc.txt", "checked data"}});
    // The same 12 bytes with one letter changed keep every size but break the stored CRC.
    // first.txt unpacks before crc.txt fails, so the test also covers removing what was already
    // unpacked.
    crc.replace(crc.find("checked data"), 12, "chEcked data");
    // Bytes that are no zip at all fail when the archive is opened.
    pack_project("broken", {{"title", "Broken"}}, "not a zip archive");
    pack_project("crc", {{"title", "CRC"}}, crc);
    auto result = run({install(1, "broken"), install(2, "crc")});
    ASSERT_EQ(result.answer(1)["ok"], false);
    EXPECT_EQ(result.answer(1)["error"].get<std::string>().rfind("Invalid .mrpack archive: ", 0), 0u)
        << result.answer_text(1);
    ASSERT_EQ(result.answer(2)["ok"], false);
    // The CRC failure is reported with the entry's name and nothing else.
    EXPECT_EQ(result.answer(2)["error"], "overrides/config/crc.txt: CRC error") << result.answer_text(2);
    EXPECT_EQ(instances_folder(), std::vector<std::string>{});
    EXPECT_EQ(temp_files(), std::vector<fs::path>{});
    // Neither the stale download folder nor one of this run's may remain in the data root.
    for (const auto& entry : fs::directory_iterator(home.data_root())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".modrinth-pack")) << entry.path();
    }
    EXPECT_EQ(stored_instances().size(), 1u);
}

// A failed save is the answer, and leaves no record that a later save would store after all.
TEST_F(ModrinthPack, AFailedSaveIsTheErrorAndLeavesNoRecord) {
    pack_project("P", {{"title", "Pack Title"}}, pack_bytes(index));
    // The core is started in this process rather than through the harness, so the save can be made
    // to fail and the in-memory state read afterwards.
    Platform platform;
    platform.folders = home.folders();
    platform.events = std::make_shared<NullEventSink>();
    ServiceEndpoints endpoints;
    endpoints.modrinth = fake.url();
    platform.endpoints = std::make_shared<const ServiceEndpoints>(endpoints);
    platform.http = HttpClient::create(HttpProfile::shared(), ProxySettings{}).value();
    auto core = start_core(std::move(platform));
    ASSERT_TRUE(core) << core.error();
    // A folder in the store's place makes the save fail.
    fs::remove(home.data_root() / "instances.json");
    // With a folder in the store's place, writing the store fails; the folder has an entry, so it
    // is not empty either.
    fs::create_directories(home.data_root() / "instances.json" / "inside");

    auto reply = core->dispatcher->call_now("modrinth_install_pack", R"({"projectId":"P"})");
    EXPECT_FALSE(reply.ok);
    // The system's error text is the whole answer body.
    EXPECT_EQ(reply.body, "Is a directory");
    auto instances = core->state->instances.lock();
    ASSERT_EQ(instances->size(), 1u);
    // The in-memory list still holds only the original record, so a later save of the list would
    // not write P.
    EXPECT_NE(instances->back().source_id, "P");
}

}  // namespace
}  // namespace vorn
