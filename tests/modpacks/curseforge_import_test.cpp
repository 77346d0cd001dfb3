// CurseForge modpack zips: resolution through the API and the project-files service, the CDN rule,
// warnings, events, and the archive command's choice between the two kinds.
#include "modpacks/curseforge_import.h"

#include <algorithm>
#include <optional>

#include "lib/instance_dirs.h"
#include "modpack_fixture.h"
#include "modpacks/archive_import_command.h"
#include "support/outside_file_fixtures.h"
#include "support/zip_fixture.h"

namespace vorn::testing {
namespace {

// Fixture that builds modpack zips holding a "manifest.json" made from the given JSON, plus any
// extra raw entries.
class CurseForgeImport : public ModpackTest {
  protected:
    std::filesystem::path zip(const std::string& file_name, const json& manifest,
                              std::vector<RawZipEntry> more = {}) {
        return archive(file_name, "manifest.json", manifest, std::move(more));
    }
    // A required reference to one file of one project, the shape every manifest "files" entry
    // takes here.
    static json ref(std::uint64_t project, std::uint64_t file) {
        return {{"projectID", project}, {"fileID", file}, {"required", true}};
    }
};

// Each of projects 100 to 700 takes a different path. 100 has no download address, so a CDN
// address is built. 200 gives a direct address. 300 gets a 403 from the API and is found through
// the project-files list. 400 is redirected to another origin that answers 404 and then finds an
// empty list. 500 has a bad name, 600 fails to download, and 700 is held by the overrides.
TEST_F(CurseForgeImport, WithAnApiKey) {
    // A second server on its own origin, used to see whether the key follows a redirect away from
    // the API.
    test::FakeServices other;  // another origin the API redirects to
    other.on("GET", "*", FakeResponse::json("{}", 404));
    fake_.on("GET", "/cfapi/v1/mods/100/files/123456",
             FakeResponse::json(R"({"data":{"fileName":"a b.jar","downloadUrl":null}})"));
    // File 123456 splits into 123 and 456 in the CDN path, and the space in the name is
    // percent-encoded.
    fake_.on("GET", "/cdn/files/123/456/a%20b.jar", FakeResponse::bytes("A"));
    fake_.on("GET", "/cfapi/v1/mods/200/files/2000",
             FakeResponse::json(R"({"data":{"fileName":"b.jar","downloadUrl":")" +
                                fake_.url("/direct/b.jar") + "\"}}"));
    fake_.on("GET", "/direct/b.jar", FakeResponse::bytes("B"));
    fake_.on("GET", "/cfapi/v1/mods/300/files/3000", FakeResponse::json(R"({"error":"forbidden"})", 403));
    // The list is searched by file id, so the entry with id 1 and no name is passed over.
    fake_.on("GET", "/cffiles/300", FakeResponse::json(R"({"files":[{"id":1},{"id":3000,"name":"c.jar"}]})"));
    fake_.on("GET", "/cdn/files/3/0/c.jar", FakeResponse::bytes("C"));
    fake_.on("GET", "/cfapi/v1/mods/400/files/4000",
             FakeResponse::redirect(other.url("/v1/mods/400/files/4000")));
    fake_.on("GET", "/cffiles/400", FakeResponse::json(R"({"files":[]})"));
    // A name that climbs out with ".." is refused and becomes a warning.
    fake_.on("GET", "/cfapi/v1/mods/500/files/5000", FakeResponse::json(R"({"data":{"fileName":"x/.."}})"));
    fake_.on("GET", "/cfapi/v1/mods/600/files/6000",
             FakeResponse::json(R"({"data":{"fileName":"f.jar","downloadUrl":")" + fake_.url("/gone.jar") +
                                "\"}}"));
    fake_.on("GET", "/cfapi/v1/mods/700/files/7000",
             FakeResponse::json(R"({"data":{"fileName":"over.jar"}})"));
    // The name is trimmed, and the loader flagged primary wins over the one listed first. The last
    // three references (negative file id, string project id, no project id) are dropped without
    // any warning.
    json manifest = {
        {"name", "  Skyblock  "},
        {"author", "Alice"},
        {"version", "1.2"},
        {"minecraft",
         {{"version", "1.20.1"},
          {"modLoaders",
           {{{"id", "forge-47.2.0"}, {"primary", false}}, {{"id", "neoforge-20.4.80"}, {"primary", true}}}}}},
        {"files",
         {ref(100, 123456),
          ref(200, 2000),
          ref(300, 3000),
          ref(400, 4000),
          ref(500, 5000),
          ref(600, 6000),
          ref(700, 7000),
          {{"projectID", 1}, {"fileID", -5}},
          {{"projectID", "7"}, {"fileID", 7}},
          {{"fileID", 8}}}}};
    auto path =
        zip("sky.zip", manifest, {{"overrides/mods/over.jar", "override"}, {"overrides/config/c.txt", "c"}});

    // The key carries spaces that must be trimmed before it is sent, and the default RAM setting
    // is carried into the new instance.
    state().settings.lock()->curseforge_api_key = "  KEY-123  ";
    state().settings.lock()->default_ram_mb = 8192;
    auto result = import_modpack_archive(state(), path.string());
    ASSERT_TRUE(result) << result.error();

    const auto& i = result->instance;
    EXPECT_EQ(i.name, "Skyblock");
    EXPECT_EQ(i.mc_version, "1.20.1");
    EXPECT_EQ(i.loader, "neoforge");
    EXPECT_EQ(i.loader_version, "20.4.80");
    EXPECT_EQ(i.source, "curseforge");
    EXPECT_EQ(i.icon, "curseforge");
    EXPECT_EQ(i.ram_mb, 8192u);
    // The four mods are 100, 200, 300 and 700; project 700 counts although its file came from the
    // overrides and the CDN was never asked for it.
    EXPECT_EQ(i.summary, "CurseForge modpack 1.2 by Alice (4 mods)");
    EXPECT_EQ(result->files_downloaded, 4u);
    EXPECT_EQ(result->overrides_copied, 2u);

    auto mods = dirs_.instances / "Skyblock" / "mods";
    EXPECT_EQ(read_file(mods / "a b.jar"), "A");
    EXPECT_EQ(read_file(mods / "b.jar"), "B");
    EXPECT_EQ(read_file(mods / "c.jar"), "C");
    EXPECT_EQ(read_file(mods / "over.jar"), "override");
    EXPECT_EQ(fake_.count("/cdn/files/7/0/over.jar"), 0u);

    auto warnings = result->warnings;
    // Sorted so that the comparison does not depend on the order in which the warnings were
    // produced.
    std::sort(warnings.begin(), warnings.end());
    EXPECT_EQ(
        warnings,
        (std::vector<std::string>{
            "CurseForge project 500 / file 5000: Invalid file name: x/..",
            "CurseForge project 600 / file 6000: HTTP 404 Not Found for " + fake_.url("/gone.jar"),
            "Project 400 (file 4000) requires manual download: Add a free CurseForge API key in Settings → "
            "Network or import the installed CurseForge folder directly."}));

    // The key goes to the API's origin only, trimmed, and nowhere else.
    for (const auto& r : fake_.requests()) {
        // Paths under "/cfapi/" are the API on this fake. Only those requests may carry the key,
        // and the CDN and project-files requests must not.
        if (r.path.starts_with("/cfapi/")) {
            EXPECT_EQ(r.header("x-api-key"), "KEY-123") << r.path;
        } else {
            EXPECT_FALSE(r.has_header("x-api-key")) << r.path;
        }
    }
    // The redirected request reached the other origin once, without the key.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests()[0].has_header("x-api-key"));
    // No warning text repeats the key.
    for (const auto& w : warnings) EXPECT_EQ(w.find("KEY-123"), std::string::npos);

    auto events = stages();
    // Parsing and extracting, one downloading event for each of the 7 valid references, then done.
    ASSERT_EQ(events.size(), 2u + 7u + 1u);
    EXPECT_EQ(events[0], "Parsing 8");
    EXPECT_EQ(events[1], "Extracting 18");
    // Progress runs from 20 to 96 over the references, in integer steps: 20 + 1 * 76 / 7 = 20 + 10
    // = 30, and after all 7 the value is 20 + 76 = 96.
    EXPECT_EQ(events[2], "Downloading 30");  // 20 + 1 * 76 / 7
    EXPECT_EQ(events[8], "Downloading 96");
    EXPECT_EQ(events[9], "Done 100");
    auto payloads = progress();
    EXPECT_EQ(payloads[8]["detail"], "Processed 7 of 7 CurseForge mods");
    EXPECT_EQ(payloads[9]["detail"], "Skyblock imported (4 mods)");
    for (const auto& p : payloads) EXPECT_EQ(p["source"], "curseforge");

    // The command appended the record and saved the list.
    auto stored = json::parse(read_file(dirs_.root / "instances.json"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["id"], i.id);
}

// With no key, only the project-files service is asked. The name falls back to the zip's stem, the
// Minecraft version to 1.21.4 and the loader to vanilla, and the 2048 MB asked for comes out as
// 4096. Project 2's list lacks file 22, so it needs a manual download; progress with two
// references runs 20 + 76 / 2 = 58, then 96.
TEST_F(CurseForgeImport, WithoutKeyOnlyTheProjectFilesService) {
    fake_.on("GET", "/cffiles/1", FakeResponse::json(R"({"files":[{"id":11,"name":"one.jar"}]})"));
    fake_.on("GET", "/cffiles/2", FakeResponse::json(R"({"files":[{"id":99,"name":"other.jar"}]})"));
    fake_.on("GET", "/cdn/files/0/11/one.jar", FakeResponse::bytes("1"));
    auto path = zip("one.zip", {{"files", {ref(1, 11), ref(2, 22)}}});
    // The empty key argument is what keeps every request away from the API.
    auto result = import_curseforge_zip(state(), path, "", 2048);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->instance.name, "one");
    EXPECT_EQ(result->instance.mc_version, "1.21.4");
    EXPECT_EQ(result->instance.loader, "vanilla");
    EXPECT_EQ(result->instance.ram_mb, 4096u);
    EXPECT_EQ(result->instance.summary, "Imported CurseForge modpack (1 mods)");
    EXPECT_EQ(result->files_downloaded, 1u);
    ASSERT_EQ(result->warnings.size(), 1u);
    EXPECT_TRUE(result->warnings[0].starts_with("Project 2 (file 22) requires manual download: "));
    for (const auto& r : fake_.requests()) EXPECT_FALSE(r.path.starts_with("/cfapi")) << r.path;
    EXPECT_EQ(stages(), (std::vector<std::string>{"Parsing 8", "Extracting 18", "Downloading 58",
                                                  "Downloading 96", "Done 100"}));
}

TEST_F(CurseForgeImport, ManifestReadingRules) {
    struct Case {
        std::string file;
        json manifest;
        std::vector<RawZipEntry> entries;
        std::string name, mc, summary;
        std::vector<std::string> written;
    };
    // Each case gives the zip name, the manifest, extra entries, then the expected name, Minecraft
    // version, summary and copied overrides. A blank or non-string name falls back to the zip
    // stem, an empty Minecraft version is kept (leaving two spaces in the summary), and a
    // non-object "minecraft" gives the default. The overrides folder is read with its slashes
    // trimmed, and only regular entries inside it are copied: the default "overrides/" folder,
    // directory entries, a "../.." climb and an empty path part are all left out.
    const std::vector<Case> cases = {
        {"Better Skies.zip",
         {{"name", "   "}},
         {},
         "Better Skies",
         "1.21.4",
         "Imported CurseForge modpack (0 mods)",
         {}},
        {"p.zip",
         {{"name", "N"}, {"author", "Alice"}, {"minecraft", {{"version", ""}}}},
         {},
         "N",
         "",
         "CurseForge modpack  by Alice (0 mods)",
         {}},
        {"p.zip",
         {{"name", 3}, {"overrides", "/custom/"}, {"minecraft", 5}},
         {{"custom/config/a.txt", "a"},
          {"overrides/config/b.txt", "b"},
          {"custom/", ""},
          {"custom/config/../../x.txt", "x"},
          {"custom/config/", ""},
          {"custom//abs.txt", "x"}},
         "p",
         "1.21.4",
         "Imported CurseForge modpack (0 mods)",
         {"config/a.txt"}},
        // Made on Windows: "\\" separates, in the manifest's folder name and in the entries alike.
        {"w.zip",
         {{"overrides", "\\pack\\overrides\\"}},
         {{"pack\\overrides\\config\\a.txt", "a"}, {"pack/overrides/config\\b.txt", "b"}},
         "w",
         "1.21.4",
         "Imported CurseForge modpack (0 mods)",
         {"config/a.txt", "config/b.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest.dump());
        // The RAM argument is 4096 in every case, so only the manifest rules vary.
        auto result = import_curseforge_zip(state(), zip(c.file, c.manifest, c.entries), "", 4096);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->instance.name, c.name);
        EXPECT_EQ(result->instance.mc_version, c.mc);
        EXPECT_EQ(result->instance.summary, c.summary);
        EXPECT_EQ(result->overrides_copied, c.written.size());
        std::vector<std::string> written;
        auto folder = dirs_.instances / result->instance.folder_name;
        // The mark of a folder whose record is not saved yet aside (the command saves it after the import).
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file() && e.path().filename() != kUnrecordedMark)
                written.push_back(e.path().lexically_relative(folder).string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.written);
    }
}

// Each failure must leave no instance folder. A missing file fails before any event; every later
// failure follows one event. The other cases are a file that is no zip, a manifest only below the
// root, a manifest entry refused as too large, and broken JSON whose error gives line and column.
TEST_F(CurseForgeImport, Failures) {
    auto notes = scratch("notes.zip");
    write_file(notes, "plain text");
    auto nested = scratch("nested.zip");
    write_raw_zip(nested, {{"pack/manifest.json", "{}"}});
    auto huge = scratch("huge.zip");
    write_raw_zip(huge, {{"manifest.json", "{}", S_IFREG | 0644, 0xF0000000u}});
    auto not_json = scratch("broken.zip");
    write_raw_zip(not_json, {{"manifest.json", "{\"name\":"}});
    struct Case {
        std::filesystem::path path;
        std::string error_start;
        std::size_t events;
    };
    const std::vector<Case> cases = {
        {scratch("absent.zip"), "CurseForge modpack zip not found: " + scratch("absent.zip").string(), 0},
        {notes, "Invalid zip archive: ", 1},
        {nested, "Not a CurseForge modpack zip: manifest.json is missing.", 1},
        {huge, "Invalid zip archive: manifest.json is too large", 1},
        {not_json, "manifest.json in broken.zip is not valid JSON: parse error at line 1, column 9: ", 1},
    };
    for (const auto& c : cases) {
        auto before = events_->snapshot().size();
        auto result = import_curseforge_zip(state(), c.path, "", 4096);
        ASSERT_FALSE(result);
        // "rfind" from position 0 finds the text only at the start, so this checks the error
        // begins with the expected prefix.
        EXPECT_EQ(result.error().rfind(c.error_start, 0), 0u) << result.error();
        EXPECT_EQ(events_->snapshot().size() - before, c.events);
    }
    EXPECT_TRUE(instance_folders().empty());
}

// 16 MiB of zeros packs into a tiny zip, so unpacking it passes the ratio limit given below, and
// the override written before it is removed with the rest of the folder.
TEST_F(CurseForgeImport, OverridesThatInflatePastTheLimitsAreRefusedAndRemoved) {
    auto path = scratch("bomb.zip");
    write_file(path, test::zip_bytes({{"manifest.json", json{{"name", "Bomb"}}.dump()},
                                      {"overrides/config/a.txt", "written first"},
                                      {"overrides/zeros.bin", std::string(16 << 20, '\0')}}));
    // The third limit, 50, is the ratio named in the error text.
    auto result = import_curseforge_zip(state(), path, "", 4096, {kModpackExtraction.max_bytes, kMiB, 50});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Archive refused: it unpacks to more than 50 times its size");
    EXPECT_TRUE(instance_folders().empty());  // nor the mods folder made before the overrides
}

// The extension is matched without regard to case, so "Pack.MRPACK" is read as a Modrinth pack. It
// fails that way, reports Modrinth as the source, and leaves neither an instance nor a saved list.
TEST_F(CurseForgeImport, ArchiveKindAndTheListAfterwards) {
    // A ".mrpack" by name that is really a CurseForge zip fails as a ".mrpack" and is not retried.
    auto misnamed = zip("Pack.MRPACK", {{"name", "CF"}});
    auto failed = import_modpack_archive(state(), misnamed.string());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Not a valid .mrpack: missing modrinth.index.json");
    EXPECT_EQ(progress().at(0)["source"], "modrinth");
    EXPECT_TRUE(state().instances.lock()->empty());
    EXPECT_FALSE(std::filesystem::exists(dirs_.root / "instances.json"));

    // A ".zip" holding a root index is a ".mrpack".
    auto mrpack = scratch("pack.zip");
    // A ".zip" with "modrinth.index.json" at its root is imported as a Modrinth pack, and the
    // record joins the in-memory list.
    write_raw_zip(mrpack, {{"modrinth.index.json", R"({"name":"MR"})"}});
    auto imported = import_modpack_archive(state(), mrpack.string());
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->instance.source, "modrinth");
    EXPECT_EQ(imported->instance.name, "MR");
    auto list = state().instances.lock();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front(), imported->instance);
}

// A pipe or a device picked as the archive answers at once, whichever kind its name suggests.
TEST_F(CurseForgeImport, AnArchiveThatIsNoRegularFileIsRefusedAtOnce) {
    // Two pipes named like each archive kind, plus a link to an endless device; the import must
    // return at once for each rather than block or read forever.
    const std::vector<std::filesystem::path> fifos = {scratch("pipe.zip"), scratch("pipe.mrpack")};
    for (const auto& fifo : fifos) make_fifo(fifo);
    link_to_zero_device(scratch("zero.zip"));
    for (const auto& path : {fifos[0], fifos[1], scratch("zero.zip")}) {
        std::optional<Result<ImportResult>> result;
        ASSERT_TRUE(answers_within([&] { result = import_modpack_archive(state(), path.string()); }, fifos))
            << path;
        ASSERT_FALSE(*result);
        // The error names only the file, not its folder.
        EXPECT_EQ(result->error(), path.filename().string() + " is not a regular file");
    }
    EXPECT_TRUE(instance_folders().empty());
    EXPECT_TRUE(state().instances.lock()->empty());
}

// Loader rules. A primary entry wins, and a lone entry is taken even when "primary" is not a
// boolean. The id is split at the first "-", so "fabric-" gives an empty version. An unknown
// prefix such as "Forge", a missing id, any element that is not an object, or an empty list or
// object all give vanilla with no version.
TEST(CurseForgeRules, LoadersReferencesAndCdnAddresses) {
    struct LoaderCase {
        json loaders;
        std::string loader, version;
    };
    const std::vector<LoaderCase> loaders = {
        {json::parse(R"([{"id":"forge-47.2.0","primary":false},{"id":"neoforge-20.4.80","primary":true}])"),
         "neoforge", "20.4.80"},
        {json::parse(R"([{"id":"forge-47.2.0"}])"), "forge", "47.2.0"},
        {json::parse(R"([{"id":"fabric-"}])"), "fabric", ""},
        {json::parse(R"([{"id":"quilt-0.1","primary":"yes"}])"), "quilt", "0.1"},
        {json::parse(R"([{"id":"Forge-47.2.0"}])"), "vanilla", ""},
        {json::parse(R"([{"version":"1"}])"), "vanilla", ""},
        {json::parse(R"([7,{"id":"forge-1"}])"), "vanilla", ""},
        {json::array(), "vanilla", ""},
        {json::object(), "vanilla", ""},
    };
    for (const auto& c : loaders) {
        EXPECT_EQ(curseforge_loader(c.loaders), std::make_pair(c.loader, c.version)) << c.loaders.dump();
    }

    // File id 0 is accepted. A negative id, a project id given as text, a missing project id, a
    // fractional id and an array are all refused.
    EXPECT_TRUE(curseforge_file_ref(json::parse(R"({"projectID":1,"fileID":0})")));
    for (const char* bad : {R"({"projectID":1,"fileID":-5})", R"({"projectID":"1","fileID":2})",
                            R"({"fileID":2})", R"({"projectID":1.5,"fileID":2})", "[1,2]"})
        EXPECT_FALSE(curseforge_file_ref(json::parse(bad))) << bad;

    // The file id is split into id / 1000 and id % 1000, so 4567890 gives 4567/890, and spaces
    // become "%20".
    EXPECT_EQ(curseforge_cdn_url("https://cdn", 4567890, "Just Enough Items.jar"),
              "https://cdn/files/4567/890/Just%20Enough%20Items.jar");
    // The remainder is not zero-padded (5000012 gives 5000/12); "+" is percent-encoded while "~"
    // is left as it is.
    EXPECT_EQ(curseforge_cdn_url("https://cdn", 5000012, "a+b~c.jar"),
              "https://cdn/files/5000/12/a%2Bb~c.jar");
}

}  // namespace
}  // namespace vorn::testing
