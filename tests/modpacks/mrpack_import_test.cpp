// Importing ".mrpack" archives: events, counts, names and loaders, failures, and hostile archives.
#include "modpacks/mrpack_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "modpack_fixture.h"
#include "modpacks/import_common.h"
#include "net/digest.h"
#include "platform/work_folder.h"
#include "support/file_size_limit.h"
#include "support/zip_fixture.h"

namespace vorn::testing {
namespace {

std::string sha1_of(const std::string& data) {
    return digest_hex(DigestKind::Sha1, data);
}
std::string sha512_of(const std::string& data) {
    return digest_hex(DigestKind::Sha512, data);
}

json file_entry(const std::string& path, const std::string& url, const std::string& data) {
    return {{"path", path},
            {"downloads", {url}},
            {"hashes", {{"sha1", sha1_of(data)}, {"sha512", sha512_of(data)}}},
            {"env", {{"client", "required"}, {"server", "unsupported"}}}};
}

class MrpackImport : public ModpackTest {
  protected:
    std::filesystem::path pack(const std::string& file_name, const json& index,
                               std::vector<RawZipEntry> more = {}) {
        return archive(file_name, "modrinth.index.json", index, std::move(more));
    }
};

// Two of the three listed files are served. "/missing.jar" has no handler, so the import must
// carry on past the failed one and report it as a warning instead of failing as a whole.
TEST_F(MrpackImport, ThreeFilesOneFailing) {
    fake_.on("GET", "/a.jar", FakeResponse::bytes("AAA"));
    fake_.on("GET", "/c.zip", FakeResponse::bytes("CCC"));
    json index = {{"formatVersion", 1},
                  {"name", "Sky Pack"},
                  {"dependencies", {{"minecraft", "1.20.1"}, {"fabric-loader", "0.15.0"}}},
                  {"files",
                   {file_entry("mods/a.jar", fake_.url("/a.jar"), "AAA"),
                    file_entry("mods/b.jar", fake_.url("/missing.jar"), "BBB"),
                    file_entry("resourcepacks/c.zip", fake_.url("/c.zip"), "CCC")}}};
    // Besides the index, the archive holds a bare "overrides/" folder entry and files under
    // "overrides/" and "client-overrides/". It also holds one under "server-overrides/" and one at
    // the root. The assertions below show that only the first two prefixes are unpacked, with the
    // prefix stripped.
    auto path = pack("sky.mrpack", index,
                     {{"overrides/config/a.txt", "one"},
                      {"overrides/", ""},
                      {"client-overrides/options.txt", "gui"},
                      {"server-overrides/server.properties", "x"},
                      {"readme.txt", "x"}});

    auto result = import_mrpack(state(), path, 2048);
    ASSERT_TRUE(result) << result.error();
    const auto& r = *result;
    // The count covers every listed file, the failed "b.jar" included, and matches the "(3 files)"
    // in the summary and the "3 of 3" progress detail.
    EXPECT_EQ(r.files_downloaded, 3u);
    // Only "config/a.txt" and "options.txt" count. The bare "overrides/" folder entry adds
    // nothing, and the server and root entries are not copied.
    EXPECT_EQ(r.overrides_copied, 2u);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "mods/b.jar: HTTP 404 Not Found for " + fake_.url("/missing.jar"));

    const auto& i = r.instance;
    EXPECT_EQ(i.id, "inst-00000000-0");
    EXPECT_EQ(i.name, "Sky Pack");
    EXPECT_EQ(i.folder_name, "Sky Pack");
    EXPECT_EQ(i.mc_version, "1.20.1");
    EXPECT_EQ(i.loader, "fabric");
    EXPECT_EQ(i.loader_version, "0.15.0");
    EXPECT_EQ(i.source, "modrinth");
    EXPECT_EQ(i.source_id, "");
    EXPECT_EQ(i.icon, "modrinth");
    EXPECT_EQ(i.summary, "Imported Modrinth modpack (3 files)");
    // The import was asked for 2048 here and records 4096, while the next test asks for 6144 and
    // gets exactly that.
    EXPECT_EQ(i.ram_mb, 4096u);
    EXPECT_EQ(i.created_at, "2026-03-01T00:00:00+00:00");

    auto folder = dirs_.instances / "Sky Pack";
    EXPECT_EQ(read_file(folder / "mods/a.jar"), "AAA");
    EXPECT_FALSE(std::filesystem::exists(folder / "mods/b.jar"));
    EXPECT_EQ(read_file(folder / "resourcepacks/c.zip"), "CCC");
    EXPECT_EQ(read_file(folder / "config/a.txt"), "one");
    EXPECT_EQ(read_file(folder / "options.txt"), "gui");
    EXPECT_FALSE(std::filesystem::exists(folder / "server.properties"));
    EXPECT_FALSE(std::filesystem::exists(folder / "readme.txt"));

    // Parsing and extracting report fixed percentages, each of the three downloads reports one
    // step, and the last download lands on 97 before "Done 100". TenDownloadsInFlight also ends
    // its downloads on 97 with 25 files.
    EXPECT_EQ(stages(), (std::vector<std::string>{"Parsing 10", "Extracting 22", "Downloading 49",
                                                  "Downloading 73", "Downloading 97", "Done 100"}));
    auto events = progress();
    EXPECT_EQ(events[0]["detail"], "Reading modrinth.index.json...");
    EXPECT_EQ(events[1]["detail"], "Extracting modpack overrides...");
    EXPECT_EQ(events[4]["detail"], "Downloaded 3 of 3 modpack files");
    EXPECT_EQ(events[5]["detail"], "Sky Pack imported!");
    // Every event of one import carries the same source and job id, so a listener can group them.
    for (const auto& e : events) {
        EXPECT_EQ(e["source"], "modrinth");
        EXPECT_EQ(e["jobId"], events[0]["jobId"]);
    }
    // The job id is a 36-character string, compared only by length because its value differs per
    // run.
    EXPECT_EQ(events[0]["jobId"].get<std::string>().size(), 36u);
}

TEST_F(MrpackImport, CallerOptionsAndSummaryChoice) {
    // Each case pairs caller options and an index with the name, icon, source id and summary the
    // instance must end up with.
    struct Case {
        MrpackImportOptions options;
        json index;
        std::string name, icon, source_id, summary;
    };
    // The cases show that a caller icon given as "" stays empty, while an unset one falls back to
    // "modrinth". A caller summary of "" yields to the index summary, and an index summary of ""
    // is kept as empty. With no summary anywhere the text is generated from the file count. A
    // blank caller name is ignored, and the name comes from the file stem.
    const std::vector<Case> cases = {
        {{}, {{"name", "A"}, {"summary", ""}}, "A", "modrinth", "", ""},
        {{"http://icon", "proj1", "From project", {}},
         {{"name", "B"}, {"summary", "own"}},
         "B",
         "http://icon",
         "proj1",
         "From project"},
        {{"", "p", "", "Title"}, {{"summary", "own"}}, "Title", "", "p", "own"},
        {{{}, {}, {}, "   "},
         json::object(),
         "vorn-pack-x",
         "modrinth",
         "",
         "Imported Modrinth modpack (0 files)"},
    };
    for (const auto& c : cases) {
        // The same file name is reused each round, so the whitespace-only name in the last case
        // falls back to "vorn-pack-x".
        auto path = pack("vorn-pack-x.mrpack", c.index);
        auto result = import_mrpack(state(), path, 6144, c.options);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->instance.name, c.name);
        EXPECT_EQ(result->instance.icon, c.icon);
        EXPECT_EQ(result->instance.source_id, c.source_id);
        EXPECT_EQ(result->instance.summary, c.summary);
        EXPECT_EQ(result->instance.ram_mb, 6144u);
    }
}

TEST_F(MrpackImport, NamesGameVersionsAndLoaders) {
    struct Case {
        std::string file;
        json index;
        std::string name, mc, loader, loader_version;
    };
    // The file stem is taken with the extension matched case-insensitively ("Pack.MRPACK" gives
    // "Pack"). A name that is blank or not a string falls back to the stem, but surrounding spaces
    // on a real name are kept. An empty or absent game version becomes "1.21.4". Fabric wins over
    // Quilt, and NeoForge wins over Forge. An empty loader version still selects the loader,
    // whereas a non-string one is ignored, so Quilt is chosen. An index that is an array, not an
    // object, gives all defaults.
    const std::vector<Case> cases = {
        {"Pack.MRPACK", json::object(), "Pack", "1.21.4", "vanilla", ""},
        {"Spaces.mrpack", {{"name", "   "}}, "Spaces", "1.21.4", "vanilla", ""},
        {"x.mrpack", {{"name", " My Pack "}}, " My Pack ", "1.21.4", "vanilla", ""},
        {"x.mrpack", {{"name", 5}, {"dependencies", {{"minecraft", ""}}}}, "x", "1.21.4", "vanilla", ""},
        {"x.mrpack",
         {{"dependencies", {{"minecraft", "1.19.2"}, {"quilt-loader", "0.2"}, {"fabric-loader", "0.1"}}}},
         "x",
         "1.19.2",
         "fabric",
         "0.1"},
        {"x.mrpack", {{"dependencies", {{"forge", "47.2.0"}}}}, "x", "1.21.4", "forge", "47.2.0"},
        {"x.mrpack",
         {{"dependencies", {{"neoforge", "21.1"}, {"forge", "1"}}}},
         "x",
         "1.21.4",
         "neoforge",
         "21.1"},
        {"x.mrpack", {{"dependencies", {{"fabric-loader", ""}}}}, "x", "1.21.4", "fabric", ""},
        {"x.mrpack",
         {{"dependencies", {{"fabric-loader", 15}, {"quilt-loader", "0.3"}}}},
         "x",
         "1.21.4",
         "quilt",
         "0.3"},
        {"x.mrpack", json::array({1, 2}), "x", "1.21.4", "vanilla", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index.dump());
        // A RAM value of 0 is passed because these cases check only names, versions and loaders.
        auto result = import_mrpack(state(), pack(c.file, c.index), 0);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->instance.name, c.name);
        EXPECT_EQ(result->instance.mc_version, c.mc);
        EXPECT_EQ(result->instance.loader, c.loader);
        EXPECT_EQ(result->instance.loader_version, c.loader_version);
    }
}

TEST_F(MrpackImport, FailuresCreateNoFolder) {
    auto text_file = scratch("notes.mrpack");
    write_file(text_file, "just text");
    auto no_index = scratch("noindex.mrpack");
    // The only index sits in a subfolder, which does not count: it must be at the archive root.
    write_raw_zip(no_index, {{"overrides/a.txt", "a"}, {"sub/modrinth.index.json", "{}"}});
    auto not_utf8 = scratch("latin.mrpack");
    // The name holds a lone Latin-1 byte, which makes the index invalid UTF-8.
    write_raw_zip(not_utf8, {{"modrinth.index.json", "{\"name\":\"caf\xe9\"}"}});
    auto not_json = scratch("broken.mrpack");
    write_raw_zip(not_json, {{"modrinth.index.json", "{\"name\":"}});
    auto huge = scratch("huge.mrpack");
    // The entry declares a size large enough that the index is refused as too large before its
    // content matters.
    write_raw_zip(huge, {{"modrinth.index.json", "{}", S_IFREG | 0644, 0xF0000000u}});

    struct Case {
        std::filesystem::path path;
        std::string error_start;
        bool parsing_event;
    };
    // A missing file fails before any progress event. Every other failure emits exactly the one
    // "Parsing" event first, as parsing_event records.
    const std::vector<Case> cases = {
        {scratch("absent.mrpack"), "Modpack file not found: " + scratch("absent.mrpack").string(), false},
        {text_file, "Invalid .mrpack archive: ", true},
        {no_index, "Not a valid .mrpack: missing modrinth.index.json", true},
        {not_utf8, "modrinth.index.json in latin.mrpack is not UTF-8 text", true},
        {not_json,
         "modrinth.index.json in broken.mrpack is not valid JSON: parse error at line 1, column 9: syntax error while "
         "parsing value - unexpected end of input; expected '[', '{', or a literal",
         true},
        {huge, "Invalid .mrpack archive: modrinth.index.json is too large", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        auto before = events_->snapshot().size();
        auto result = import_mrpack(state(), c.path, 4096);
        ASSERT_FALSE(result);
        // Calling rfind with position 0 is a starts-with check: only the fixed start of each
        // message is compared.
        EXPECT_EQ(result.error().rfind(c.error_start, 0), 0u) << result.error();
        // Errors from the JSON library must arrive reworded, without the library's exception tag.
        EXPECT_EQ(result.error().find("json.exception"), std::string::npos) << result.error();
        EXPECT_EQ(events_->snapshot().size() - before, c.parsing_event ? 1u : 0u);
        // None of these failures may leave a folder under instances.
        EXPECT_TRUE(instance_folders().empty());
    }
}

TEST_F(MrpackImport, AnIndexLargerThanTheLimitIsRefusedWhileReading) {
    // Declares its true size: the read stops at the limit rather than trusting a declaration.
    std::string big(64 * 1024 * 1024 + 1, ' ');
    // The index is 64 MiB of spaces plus one byte, the digit, which keeps it valid JSON. So a
    // refusal can only come from its size, and the test expects it to come while reading.
    big.back() = '1';
    auto path = scratch("big.mrpack");
    write_raw_zip(path, {{"modrinth.index.json", big}});
    auto result = import_mrpack(state(), path, 4096);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Invalid .mrpack archive: modrinth.index.json is too large");
}

// Deflated zeros inflate about a thousandfold: past the ceiling or the ratio the import stops with the
// guard's text, and the files and folders the extraction wrote are gone again, the new folder with them.
TEST_F(MrpackImport, OverridesThatInflatePastTheLimitsAreRefusedAndRemoved) {
    // This archive goes through test::zip_bytes, not the raw zip writer, so the 16 MiB of zeros
    // are stored deflated. That keeps the file under the 100 KiB checked just below.
    auto path = scratch("bomb.mrpack");
    write_file(path, test::zip_bytes({{"modrinth.index.json", json{{"name", "Bomb"}}.dump()},
                                      {"overrides/config/a.txt", "written first"},
                                      {"overrides/config/deep/zeros.bin", std::string(16 << 20, '\0')},
                                      {"overrides/later.txt", "never reached"}}));
    ASSERT_LT(std::filesystem::file_size(path), 100u * 1024);
    struct Case {
        ExtractionLimits limits;
        std::string error;
    };
    // The first case trips the byte ceiling. The second keeps the default ceiling and sets a ratio
    // of 50, so the roughly thousandfold expansion trips the ratio instead.
    const std::vector<Case> cases = {
        {{4 * kMiB, 0, 0}, "Archive refused: it unpacks to more than 4 MB"},
        {{kModpackExtraction.max_bytes, kMiB, 50}, "Archive refused: it unpacks to more than 50 times its size"},
    };
    for (const auto& c : cases) {
        MrpackImportOptions options;
        options.overrides_limits = c.limits;
        auto result = import_mrpack(state(), path, 4096, options);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
    // "config/a.txt" was written before the refusal in both runs, yet no folder remains.
    EXPECT_TRUE(instance_folders().empty());
}

// Hostile archives: nothing is written outside the new folder, no link is made, no refused path is
// requested, and digests are required.
TEST_F(MrpackImport, HostileArchiveStaysInsideItsFolder) {
    fake_.on("GET", "/ok.jar", FakeResponse::bytes("OK"));
    fake_.on("GET", "/wrong.jar", FakeResponse::bytes("not what the digest says"));
    fake_.on("GET", "/nodigest.jar", FakeResponse::bytes("N"));
    auto outside = home_.path() / "outside";
    // The digests describe "expected", but the server returns other bytes, so the download must
    // fail verification.
    json bad_digest = file_entry("mods/wrong.jar", fake_.url("/wrong.jar"), "expected");
    // The only digest given is an empty SHA-1, and there is no SHA-512.
    json no_digest = {{"path", "mods/nodigest.jar"},
                      {"downloads", {fake_.url("/nodigest.jar")}},
                      {"hashes", {{"sha1", ""}}}};
    // The index lists parent steps, absolute and drive paths, and backslash steps. It also lists a
    // reserved device name, a "." step, a control character, an empty path and a file: URL. Then
    // come an entry with no downloads and one unsupported on the client. Of these, only the file:
    // URL ends up counted and warned about.
    json index = {
        {"name", "Hostile"},
        {"files",
         {file_entry("mods/ok.jar", fake_.url("/ok.jar"), "OK"),
          file_entry("../outside/a.jar", fake_.url("/r1"), "x"),
          file_entry(outside.string() + "/b.jar", fake_.url("/r2"), "x"),
          file_entry("C:/c.jar", fake_.url("/r3"), "x"),
          file_entry("mods\\..\\..\\d.jar", fake_.url("/r4"), "x"),
          file_entry("mods/con.jar", fake_.url("/r5"), "x"),
          file_entry("mods/./e.jar", fake_.url("/r6"), "x"),
          file_entry("mods/bell\x07.jar", fake_.url("/r7"), "x"),
          file_entry("", fake_.url("/r8"), "x"),
          file_entry("mods/file.jar", "file://" + (home_.path() / "secret").string(), "x"),
          {{"path", "mods/noenv.jar"}, {"downloads", json::array()}},
          {{"path", "mods/srv.jar"}, {"downloads", {fake_.url("/r9")}}, {"env", {{"client", "unsupported"}}}},
          bad_digest,
          no_digest}}};
    // A real file sits behind the file: URL, so a fetch that followed it would have something to
    // copy.
    write_file(home_.path() / "secret", "secret");
    // The override entries mirror the index attacks and add a symlink, a file written through that
    // link, a FIFO, and the same path three times. The third copy of that path comes from
    // client-overrides.
    auto path = pack("hostile.mrpack", index,
                     {{"overrides/../outside/o1.txt", "x"},
                      {"overrides/" + outside.string() + "/o2.txt", "x"},
                      {"overrides/\\outside\\o3.txt", "x"},
                      {"overrides/C:/o4.txt", "x"},
                      {"overrides/nul.txt", "x"},
                      {"overrides/a/./o5.txt", "x"},
                      {"overrides/tab\t.txt", "x"},
                      {"overrides/mods/a..b.jar", "x"},
                      {"overrides/link", outside.string(), S_IFLNK | 0777},
                      {"overrides/link/o6.txt", "through"},
                      {"overrides/fifo", "", S_IFIFO | 0644},
                      {"overrides/dup.txt", "first"},
                      {"overrides/dup.txt", "second"},
                      {"client-overrides/dup.txt", "third"}});

    auto result = import_mrpack(state(), path, 4096);
    ASSERT_TRUE(result) << result.error();
    EXPECT_FALSE(std::filesystem::exists(outside));
    auto folder = dirs_.instances / "Hostile";
    // Every regular file under the home must lie in the data root, the scratch area, or be the
    // planted secret. Any file written through a bad path or a link would fail this check.
    for (const auto& e : std::filesystem::recursive_directory_iterator(home_.path())) {
        EXPECT_FALSE(e.is_symlink()) << e.path();
        if (!e.is_regular_file()) continue;
        auto text = e.path().string();
        bool expected_place = text.starts_with(dirs_.root.string() + "/") ||
                              text.starts_with(scratch("").string()) || e.path() == home_.path() / "secret";
        EXPECT_TRUE(expected_place) << e.path();
    }
    EXPECT_EQ(read_file(folder / "mods/ok.jar"), "OK");
    EXPECT_EQ(read_file(folder / "link/o6.txt"), "through");  // a plain folder: the link was never made
    // Both "overrides" copies and the "client-overrides" copy are written, and the
    // client-overrides one is applied last, so it wins.
    EXPECT_EQ(read_file(folder / "dup.txt"), "third");
    EXPECT_EQ(read_file(folder / "mods/a..b.jar"), "x");  // ".." inside a name is no step up
    EXPECT_FALSE(std::filesystem::exists(folder / "fifo"));
    EXPECT_FALSE(std::filesystem::exists(folder / "mods/nodigest.jar"));
    EXPECT_FALSE(std::filesystem::exists(folder / "mods/wrong.jar"));
    // Each of the three dup.txt writes is counted, and the refused entries count for nothing.
    EXPECT_EQ(result->overrides_copied, 5u);  // a..b.jar, link/o6.txt and dup.txt three times

    // Entries with refused paths, no downloads, client unsupported or the file: scheme never reach
    // the HTTP server.
    for (const auto& r : fake_.requests())
        EXPECT_TRUE(r.path == "/ok.jar" || r.path == "/wrong.jar") << r.path;
    // The mismatching file is requested three times before it is given up and reported.
    EXPECT_EQ(fake_.count("/wrong.jar"), 3u);
    // Entries with refused paths, no downloads or no client support are left out of this count.
    // File entries with bad paths also produce no warning, unlike refused override entries.
    EXPECT_EQ(result->files_downloaded, 4u);  // ok, file:, wrong digest, no digest
    // Every entry left out is named, each once, before the download warnings.
    const std::vector<std::string> skipped = {
        "Skipped overrides/../outside/o1.txt: its path is not allowed",
        "Skipped overrides/" + outside.string() + "/o2.txt: its path is not allowed",
        "Skipped overrides/\\outside\\o3.txt: its path is not allowed",
        "Skipped overrides/C:/o4.txt: its path is not allowed",
        "Skipped overrides/nul.txt: its path is not allowed",
        "Skipped overrides/a/./o5.txt: its path is not allowed",
        "Skipped overrides/tab\t.txt: its path is not allowed",
        "Skipped overrides/link: links and special files are not unpacked",
        "Skipped overrides/fifo: links and special files are not unpacked",
    };
    // The download warnings come after the skipped-entry warnings. They are sorted before they are
    // compared, because the downloads run concurrently and finish in no fixed order.
    ASSERT_EQ(result->warnings.size(), skipped.size() + 3);
    EXPECT_EQ(std::vector<std::string>(result->warnings.begin(), result->warnings.begin() + skipped.size()),
              skipped);
    std::vector<std::string> warnings(result->warnings.begin() + skipped.size(), result->warnings.end());
    std::sort(warnings.begin(), warnings.end());
    EXPECT_TRUE(warnings[0].starts_with("mods/file.jar: Network error for file://")) << warnings[0];
    EXPECT_EQ(warnings[1], "mods/nodigest.jar: No SHA-1 or SHA-512 digest given");
    EXPECT_EQ(warnings[2], "mods/wrong.jar: SHA-1 mismatch for " + fake_.url("/wrong.jar"));
}

// Archives made on Windows separate with "\", the overrides prefix included.
TEST_F(MrpackImport, EntriesWrittenWithBackslashesLandWhereTheySay) {
    // Backslashes appear both in the prefix and between folders, mixed with forward slashes in one
    // entry. The last entry is a folder entry ending in a backslash, so it adds no file to the
    // count.
    auto path = pack("windows.mrpack", {{"name", "Windows"}},
                     {{"overrides\\config\\a.txt", "a"},
                      {"overrides/config\\b.txt", "b"},
                      {"client-overrides\\options.txt", "o"},
                      {"overrides\\config\\empty\\", ""}});
    auto result = import_mrpack(state(), path, 4096);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->overrides_copied, 3u);
    EXPECT_TRUE(result->warnings.empty());
    auto folder = dirs_.instances / "Windows";
    EXPECT_EQ(read_file(folder / "config/a.txt"), "a");
    EXPECT_EQ(read_file(folder / "config/b.txt"), "b");
    EXPECT_EQ(read_file(folder / "options.txt"), "o");
    // Every backslash must have become a folder break; none may survive inside a file name.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find('\\'), std::string::npos) << e.path();
}

// Whatever ends an import after it began to unpack, the new folder never appears and nothing it
// unpacked stays: not the file written first, nor a work folder.
TEST_F(MrpackImport, AFailedImportLeavesNothingBehind) {
    // Each archive starts with a valid index and one override that unpacks without error. The
    // failing entry comes after it, so the test checks that already-written output is removed.
    auto pack_bytes = [](std::vector<RawZipEntry> entries) {
        entries.insert(entries.begin(), {{"modrinth.index.json", R"({"name":"Broken"})"},
                                         {"overrides/config/first.txt", "unpacked first"}});
        return raw_zip_bytes(entries);
    };
    std::string crc = pack_bytes({{"overrides/config/crc.txt", "checked data"}});
    // The raw zip keeps data uncompressed, so the text can be found in the bytes. Changing one
    // letter of its 12 characters corrupts the data without touching the stored CRC.
    crc.replace(crc.find("checked data"), 12, "chEcked data");
    std::string deep = "overrides/";  // deeper than any path the system can name (4096 bytes)
    // 400 steps of 11 bytes give more than 4400 bytes, past the 4096 noted above.
    for (int i = 0; i < 400; ++i) deep += "dddddddddd/";
    deep += "x.txt";
    struct Case {
        std::string file, bytes, error_start, error_end;
    };
    // Each error must start with the failing entry's path and end with the system's reason. The
    // "short" case's end string is empty, so any ending passes for it.
    const std::vector<Case> cases = {
        {"crc", crc, "overrides/config/crc.txt: ", "CRC error"},
        {"short", pack_bytes({{"overrides/config/short.txt", "abc", S_IFREG | 0644, 100}}),
         "overrides/config/short.txt: ", ""},
        {"long", pack_bytes({{"overrides/config/" + std::string(300, 'n'), "x"}}), "overrides/config/nnn",
         "File name too long"},
        {"clash", pack_bytes({{"overrides/config/a", "file"}, {"overrides/config/a/b.txt", "x"}}),
         "overrides/config/a/b.txt: ", "Not a directory"},
        {"deep", pack_bytes({{deep, "x"}}), "overrides/dddddddddd/dddddddddd/", "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto path = scratch(c.file + ".mrpack");
        write_file(path, c.bytes);
        auto result = import_mrpack(state(), path, 4096);
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().starts_with(c.error_start)) << result.error();
        EXPECT_TRUE(result.error().ends_with(c.error_end)) << result.error();
        EXPECT_TRUE(instance_folders().empty());
    }
}

// Many empty files cost no bytes but are refused all the same, before anything is made.
TEST_F(MrpackImport, AnArchiveOfTooManyEntriesIsRefused) {
    std::vector<RawZipEntry> entries;
    // Together with the index the archive holds max_entries + 1 entries, exactly one more than
    // allowed. All the extra entries are empty files.
    for (std::uint64_t i = 0; i < kModpackExtraction.max_entries; ++i)
        entries.emplace_back("overrides/e/" + std::to_string(i), "");
    auto result = import_mrpack(state(), pack("many.mrpack", {{"name", "Many"}}, std::move(entries)), 4096);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Archive refused: it holds more than " +
                                  std::to_string(kModpackExtraction.max_entries) + " entries");
    EXPECT_TRUE(instance_folders().empty());
}

// An import killed while it unpacks leaves its work under a name that says so; the next import removes
// it, and nothing else: not a work folder another import still holds, nor a look-alike.
TEST_F(MrpackImport, WorkLeftByAnInterruptedImportGoesWithTheNext) {
    std::string big(1 << 20, 'b');
    auto killed = pack("big.mrpack", {{"name", "Big"}}, {{"overrides/config/big.bin", big}});
    // The limit of 64 KiB is far below the 1 MiB override, so writing it raises SIGXFSZ and kills
    // the import midway, leaving its work folder behind.
    ASSERT_EQ(run_with_file_size_limit(64 * 1024, [&] { (void)import_mrpack(state(), killed, 4096); }),
              SIGXFSZ);
    auto left = instance_folders();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].filename().string().starts_with(".import~partial-")) << left[0];

    // A second work folder with the same prefix is held open here. The next import must leave it
    // alone, while it removes the one left by the killed import.
    auto held = WorkFolder::create(dirs_.instances, ".import~partial-");
    ASSERT_TRUE(held) << held.error();
    // This name lacks the leading dot, so it is not a work folder and must survive.
    std::filesystem::create_directory(dirs_.instances / "import~partial-abcdef");
    auto result = import_mrpack(state(), pack("small.mrpack", {{"name", "Small"}}), 4096);
    ASSERT_TRUE(result) << result.error();
    std::vector<std::string> now;
    for (const auto& folder : instance_folders()) now.push_back(folder.filename());
    // The killed import's work folder is the one name that disappears.
    std::vector<std::string> expected = {held->path().filename(), "Small", "import~partial-abcdef"};
    std::sort(now.begin(), now.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(now, expected);
}

TEST(ImportLeftovers, StartUpRemovesThem) {
    // The setup writes an empty instance list, a leftover work folder and an unlisted "Mine"
    // folder before the core starts. Only the folder with the work prefix is removed; an unlisted
    // folder is kept.
    CoreFixture core([](const TempHome& home) {
        write_file(home.data_root() / "instances.json", "[]");
        write_file(home.data_root() / "instances" / ".import~partial-Ab12Cd" / "config" / "a.txt", "left");
        write_file(home.data_root() / "instances" / "Mine" / "keep.txt", "kept");
    });
    EXPECT_FALSE(std::filesystem::exists(core.root() / "instances" / ".import~partial-Ab12Cd"));
    EXPECT_EQ(read_file(core.root() / "instances" / "Mine" / "keep.txt"), "kept");
}

TEST_F(MrpackImport, DownloadsSharingAPartFileTakeTurns) {
    // "a.jar" and "a.zip" both download through "a.part", and "b.jar" is listed twice; slow bodies make
    // the downloads overlap, so writers sharing a part file would move a mixed file into place.
    std::string a_jar(256 * 1024, 'j'), a_zip(256 * 1024, 'z'), b_jar(128 * 1024, 'b');
    // Each body arrives in 16 KiB pieces 5 ms apart: 256 KiB is 16 pieces, about 80 ms. That is
    // long enough for the four downloads to overlap.
    fake_.on("GET", "/a.jar", FakeResponse::bytes(a_jar).slowly(16 * 1024, std::chrono::milliseconds(5)));
    fake_.on("GET", "/a.zip", FakeResponse::bytes(a_zip).slowly(16 * 1024, std::chrono::milliseconds(5)));
    fake_.on("GET", "/b.jar", FakeResponse::bytes(b_jar).slowly(16 * 1024, std::chrono::milliseconds(5)));
    json index = {{"name", "Shared"},
                  {"files",
                   {file_entry("mods/a.jar", fake_.url("/a.jar"), a_jar),
                    file_entry("mods/a.zip", fake_.url("/a.zip"), a_zip),
                    file_entry("mods/b.jar", fake_.url("/b.jar"), b_jar),
                    file_entry("mods/b.jar", fake_.url("/b.jar"), b_jar)}}};
    auto result = import_mrpack(state(), pack("shared.mrpack", index), 4096);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->warnings.empty()) << result->warnings.front();
    // The duplicate "b.jar" entry is counted twice, and both runs must still leave one intact
    // file.
    EXPECT_EQ(result->files_downloaded, 4u);
    auto mods = dirs_.instances / "Shared" / "mods";
    EXPECT_EQ(read_file(mods / "a.jar"), a_jar);
    EXPECT_EQ(read_file(mods / "a.zip"), a_zip);
    EXPECT_EQ(read_file(mods / "b.jar"), b_jar);
    // No part file may remain once every download has been moved into place.
    EXPECT_FALSE(std::filesystem::exists(mods / "a.part"));
    EXPECT_FALSE(std::filesystem::exists(mods / "b.part"));
}

TEST_F(MrpackImport, TenDownloadsInFlight) {
    // Each request waits until ten are open at once (or gives up after a while), so a serial or
    // wider download shows in the maximum.
    std::mutex mutex;
    std::condition_variable cv;
    int open = 0;
    // The open count only rises, so the first ten requests block until the tenth arrives and later
    // ones pass at once. If more than ten were ever open, the maximum would exceed ten. If fewer
    // were allowed, the wait would time out and the maximum would stay under ten.
    auto wait_for_ten = [&](const test::RecordedRequest& request) {
        std::unique_lock lock(mutex);
        ++open;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return open >= 10; });
        // The body is the request path, which is also the data file_entry hashed, so every digest
        // matches.
        return FakeResponse::bytes(request.path);
    };
    json files = json::array();
    for (int i = 0; i < 25; ++i) {
        std::string p = "/m" + std::to_string(i) + ".jar";
        fake_.on_call("GET", p, wait_for_ten);
        files.push_back(file_entry("mods" + p, fake_.url(p), p));
    }
    auto result = import_mrpack(state(), pack("wide.mrpack", {{"files", files}}), 4096);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->warnings.empty());
    EXPECT_EQ(result->files_downloaded, 25u);
    EXPECT_EQ(fake_.max_in_flight(), 10);
    auto events = stages();
    // The events are Parsing, Extracting, one per download, then Done.
    EXPECT_EQ(events.size(), 2u + 25u + 1u);
    EXPECT_EQ(events[events.size() - 2], "Downloading 97");
}

}  // namespace
}  // namespace vorn::testing
