/*
 * Tests the download and unpacking of a game's assets, libraries, native archives and client jar
 * against a scripted HTTP service in a temporary home. Each test builds a GameFilesContext from
 * the fixture, runs install_assets, install_libraries, install_client or version_file, and then
 * checks the answer, the files on disk, the requests the service saw and the events the sink
 * recorded. The checks cover deduplication, concurrency limits, size caps, unsafe metadata paths,
 * hostile or damaged zip archives, and cleanup after failure.
 */
#include "minecraft/game_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "net/digest.h"
#include "support/fake_services.h"
#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"
#include "support/zip_fixture.h"
#include "support/core_fixture.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::FakeResponse;
using test::FakeServices;
using testing::read_file;
using testing::write_file;

// Hex SHA-1 of the data, used both to name served asset objects and as the expected checksum, so
// the bodies served and the hashes in an index always agree.
std::string sha1(const std::string& data) { return digest_hex(DigestKind::Sha1, data); }

// Members are initialised in declaration order, so home comes first: game and instance read
// home.path() in their default initialisers.
class GameFilesTest : public ::testing::Test {
protected:
    // The natives folder exists before every test, so the later is_empty checks and the symlink
    // swap have a real folder to work on.
    GameFilesTest() : http(*HttpClient::create(HttpProfile::shared())) {
        fs::create_directories(instance / "natives");
    }
    // Returns a fresh context on each call, so a test can change a field such as natives_limits
    // without touching other calls. The sleep hook is a no-op so retry backoff costs no time, and
    // the objects and maven bases point at the scripted service.
    GameFilesContext context() {
        GameFilesContext c{*http, sink, "inst-1", "1.21.11", game, instance, fake.url("/objects"),
                           fake.url("/maven"), {}};
        c.download.sleep = [](std::chrono::milliseconds) {};
        return c;
    }
    // Keeps the order in which events reached the sink and returns only the payloads, so tests can
    // compare exact JSON strings with ElementsAre.
    std::vector<std::string> events(const std::string& name) {
        std::vector<std::string> out;
        for (const auto& e : sink.snapshot()) {
            if (e.name == name) out.push_back(e.payload);
        }
        return out;
    }

    testing::TempHome home;
    fs::path game = home.path() / "game";
    fs::path instance = home.path() / "instances" / "Pack";
    FakeServices fake;
    HttpClientPtr http;
    testing::RecordingEventSink sink;
};

// An index of `count` objects (plus a duplicate and a hash too short to use), each served slowly enough
// that downloads overlap.
json serve_assets(FakeServices& fake, int count, const std::string& failing_hash = "") {
    // Body i is "asset i", so every object gets a distinct hash, and the size recorded is that
    // body's length.
    json objects = json::object();
    for (int i = 0; i < count; ++i) {
        std::string body = "asset " + std::to_string(i);
        std::string hash = sha1(body);
        objects["minecraft/file" + std::to_string(i)] = {{"hash", hash}, {"size", body.size()}};
        // Objects are addressed as /objects/<first two hex characters of the hash>/<full hash>.
        std::string path = "/objects/" + hash.substr(0, 2) + "/" + hash;
        // Only the object whose hash matches gets a 404. The rest are delayed 20 ms each, so the
        // downloads overlap long enough for max_in_flight to exceed one.
        if (hash == failing_hash) {
            fake.on("GET", path, FakeResponse::text("gone", 404));
        } else {
            fake.on("GET", path, FakeResponse::bytes(body).after(std::chrono::milliseconds(20)));
        }
    }
    // The three extra entries are a second name for file0's hash, a one-character hash and a plain
    // number. The first test expects none of them to cause a request.
    objects["zz/duplicate"] = objects["minecraft/file0"];
    objects["zz/short"] = {{"hash", "a"}};
    objects["zz/not-an-object"] = 5;
    json index = {{"objects", objects}};
    fake.on("GET", "/indexes/17.json", FakeResponse::json(index.dump()));
    return index;
}

TEST_F(GameFilesTest, AssetsEachHashOnceAtMostSixteenInFlightAndCountedProgress) {
    serve_assets(fake, 45);
    json doc = {{"assets", "17"}, {"assetIndex", {{"url", fake.url("/indexes/17.json")}}}};
    auto id = install_assets(context(), doc);
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, "17");
    EXPECT_TRUE(fs::exists(game / "assets" / "indexes" / "17.json"));
    // 45 distinct objects plus one index request gives 46. The duplicate, the short hash and the
    // non-object entry add nothing.
    EXPECT_EQ(fake.requests().size(), 46u);  // the index and 45 distinct objects
    EXPECT_LE(fake.max_in_flight(), 16);
    EXPECT_GT(fake.max_in_flight(), 1);
    // Progress is reported at the start, then after 40 and after all 45 files, not once per file,
    // and it rises from 32 to 74 within the assets step.
    EXPECT_THAT(events("launch-progress"),
                ElementsAre(R"({"instanceId":"inst-1","step":"assets","progress":32,"detail":"Downloading Minecraft 1.21.11 assets","subDetail":"0 of 45 files"})",
                            R"({"instanceId":"inst-1","step":"assets","progress":69,"detail":"Downloading Minecraft 1.21.11 from Mojang · 40 of 45 files","subDetail":"40 of 45 assets verified"})",
                            R"({"instanceId":"inst-1","step":"assets","progress":74,"detail":"Downloading Minecraft 1.21.11 from Mojang · 45 of 45 files","subDetail":"45 of 45 assets verified"})"));
    EXPECT_THAT(events("game-log"), ElementsAre(R"({"instanceId":"inst-1","level":"info","line":"40 of 45 files"})",
                                                R"({"instanceId":"inst-1","level":"info","line":"45 of 45 files"})"));

    // Everything present: no request at all for the objects.
    fake.clear_log();
    // With the index and every object already on disk and no sha1 to check, not even the index is
    // fetched again.
    ASSERT_TRUE(install_assets(context(), doc));
    EXPECT_EQ(fake.requests().size(), 0u);
}

TEST_F(GameFilesTest, AssetFailureEndsTheLaunchAfterEveryTaskRan) {
    std::string failing = sha1("asset 3");
    // 20 assets, of which asset 3 answers 404.
    serve_assets(fake, 20, failing);
    json doc = {{"assets", "17"}, {"assetIndex", {{"url", fake.url("/indexes/17.json")}}}};
    auto id = install_assets(context(), doc);
    ASSERT_FALSE(id);
    // The error names the status and the full object URL, built from the same two-character prefix
    // rule.
    EXPECT_EQ(id.error(), "HTTP 404 Not Found for " + fake.url("/objects/" + failing.substr(0, 2) + "/" + failing));
    int present = 0;
    // 19 files present shows that one failure does not cancel the other downloads; all of them run
    // before the error is returned.
    for (const auto& entry : fs::recursive_directory_iterator(game / "assets" / "objects")) present += entry.is_regular_file();
    EXPECT_EQ(present, 19);
}

// The asset index is read whole afterwards, so its download is held to the answer cap; objects are
// files and stream whatever their size.
TEST_F(GameFilesTest, TheAssetIndexIsHeldToTheAnswerCapObjectsAreNot) {
    HttpProfile profile = HttpProfile::shared();
    // 64 << 10 is 65536 bytes, the cap the error message reports as 64 KiB.
    profile.max_answer_bytes = 64 << 10;
    auto small = HttpClient::create(profile);
    ASSERT_TRUE(small.ok());
    GameFilesContext c{**small, sink, "inst-1", "1.21.11", game, instance, fake.url("/objects"), fake.url("/maven"), {}};
    c.download.sleep = [](std::chrono::milliseconds) {};

    // A body of 4096-space chunks that never ends: only the cap can stop this download.
    fake.on("GET", "/indexes/endless.json", FakeResponse::endless(std::string(4096, ' ')));
    auto endless = install_assets(c, {{"assets", "endless"}, {"assetIndex", {{"url", fake.url("/indexes/endless.json")}}}});
    ASSERT_FALSE(endless);
    EXPECT_EQ(endless.error(), "Read error for " + fake.url("/indexes/endless.json") +
                                   ": error reading response body: the answer is larger than 64 KiB");
    // A failed index leaves neither the final file nor its .part file behind.
    EXPECT_FALSE(fs::exists(game / "assets" / "indexes" / "endless.json"));
    EXPECT_FALSE(fs::exists(game / "assets" / "indexes" / "endless.part"));

    // 100 << 10 is 102400 bytes, above the 64 KiB cap, yet the object still downloads because
    // objects stream to disk.
    std::string big(100 << 10, 'o');
    std::string hash = sha1(big);
    fake.on("GET", "/objects/" + hash.substr(0, 2) + "/" + hash, FakeResponse::bytes(big));
    // An index entry with only a hash and no size is enough to fetch and store the object.
    fake.on("GET", "/indexes/big.json", FakeResponse::json(json{{"objects", {{"big", {{"hash", hash}}}}}}.dump()));
    auto id = install_assets(c, {{"assets", "big"}, {"assetIndex", {{"url", fake.url("/indexes/big.json")}}}});
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(read_file(game / "assets" / "objects" / hash.substr(0, 2) / hash), big);
}

// A cached index larger than any answer can be, or a pipe in its place (with or without a digest to check),
// is fetched once more instead of being read or waited on.
TEST_F(GameFilesTest, OversizedOrSpecialCachedIndexIsFetchedOnceMore) {
    const std::string fresh = R"({"objects":{}})";
    fake.on("GET", "/indexes/big.json", FakeResponse::json(fresh));
    const fs::path index = game / "assets" / "indexes" / "big.json";
    struct Case {
        bool pipe;
        std::optional<std::string> digest;
    };
    // Three cases: an oversized regular file with no digest, a pipe with no digest, and a pipe
    // with a digest that matches the fresh answer.
    for (const auto& c : {Case{false, std::nullopt}, Case{true, std::nullopt}, Case{true, sha1(fresh)}}) {
        SCOPED_TRACE(c.pipe);
        fs::remove(index);
        if (c.pipe) {
            testing::make_fifo(index);
        } else {
            // The padding alone is kMaxAnswerBytes long, so the cached file exceeds any answer by
            // the JSON around it.
            write_file(index, R"({"objects":{},"pad":")" + std::string(kMaxAnswerBytes, 'x') + R"("})");
        }
        json doc = {{"assets", "big"}, {"assetIndex", {{"url", fake.url("/indexes/big.json")}}}};
        if (c.digest) doc["assetIndex"]["sha1"] = *c.digest;
        fake.clear_log();
        std::optional<Result<std::string>> id;
        // Opening a FIFO for reading blocks until a writer appears, so the install must answer
        // without reading the pipe.
        ASSERT_TRUE(testing::answers_within([&] { id = install_assets(context(), doc); }, {index}));
        ASSERT_TRUE(*id) << id->error();
        EXPECT_TRUE(read_file(index) == fresh);  // no 32 MiB in a failure message
        // The log is cleared before each case, so each case must fetch the index exactly once.
        EXPECT_EQ(fake.count("/indexes/big.json"), 1u);
    }
}

TEST_F(GameFilesTest, EmptyIndexAndMissingAddress) {
    fake.on("GET", "/indexes/empty.json", FakeResponse::json("{}"));
    // With no "assets" id the version, 1.21.11, is used as the id. An index without objects still
    // emits one progress event.
    auto id = install_assets(context(), {{"assetIndex", {{"url", fake.url("/indexes/empty.json")}}}});
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, "1.21.11");
    EXPECT_THAT(events("launch-progress"), ElementsAre(HasSubstr(R"("subDetail":"0 of 1 files")")));

    // An assetIndex without a url fails with a message naming the missing field.
    auto missing = install_assets(context(), {{"assetIndex", {{"sha1", "x"}}}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Missing assetIndex.url");
    std::vector<std::string> class_path;
    // An empty version document has no downloads.client.url, so the client install fails the same
    // way.
    auto client = install_client(context(), json::object(), class_path);
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error(), "Missing downloads.client.url");
}

TEST_F(GameFilesTest, RefusesUnsafeMetadataPathsBeforeFetching) {
    // The "*" route answers any method on /any, so any fetch of a refused entry would show up in
    // its count.
    fake.on("*", "/any", FakeResponse::bytes("x"));
    std::string url = fake.url("/any");
    struct Case {
        const char* what;
        json document;
        const char* refused;
    };
    // The prefix of "..0123" is "..", so the object path would become "../..0123", one level above
    // the objects folder; that is the text the refusal names.
    std::string bad_hash = "..0123";
    fake.on("GET", "/indexes/bad.json", FakeResponse::json(json{{"objects", {{"a", {{"hash", bad_hash}}}}}}.dump()));
    // The maven case traces as follows: group ".." has its dots turned into slashes, giving "//",
    // then "/x/1/x-1.jar", so the refused path is "///x/1/x-1.jar".
    const Case cases[] = {
        {"asset index id", {{"assets", "../../escape"}, {"assetIndex", {{"url", url}}}}, "../../escape.json"},
        {"asset hash", {{"assets", "bad"}, {"assetIndex", {{"url", fake.url("/indexes/bad.json")}}}}, "../..0123"},
        {"artifact path", {{"libraries", {{{"downloads", {{"artifact", {{"path", "/etc/passwd"}, {"url", url}}}}}}}}},
         "/etc/passwd"},
        {"maven path", {{"libraries", {{{"name", "..:x:1"}}}}}, "///x/1/x-1.jar"},
        {"classifier path",
         {{"libraries",
           {{{"downloads", {{"classifiers", {{"natives-linux", {{"path", "a/../../x.jar"}, {"url", url}}}}}}}}}}},
         "a/../../x.jar"},
    };
    for (const auto& c : cases) {
        fake.clear_log();
        std::string failure;
        // Cases whose label starts with "asset" go through install_assets. The rest go through
        // install_libraries with no profile.
        if (std::string(c.what).starts_with("asset")) {
            auto r = install_assets(context(), c.document);
            if (!r) failure = r.error();
        } else {
            auto r = install_libraries(context(), c.document, std::nullopt);
            if (!r) failure = r.error();
        }
        EXPECT_EQ(failure, std::string("Unsafe path in game metadata: ") + c.refused) << c.what;
        // Zero requests to /any proves each path is refused before anything is fetched.
        EXPECT_EQ(fake.count("/any"), 0u) << c.what;
    }
    // version_file appends the extension to the id before checking, so the refused text is
    // "../../evil.jar".
    auto version = version_file(game, "../../evil", ".jar");
    ASSERT_FALSE(version);
    EXPECT_EQ(version.error(), "Unsafe path in game metadata: ../../evil.jar");
}

TEST_F(GameFilesTest, LibrariesClassPathOrderNativesAndClient) {
    // The entries cover traversal, nesting, a manifest, a folder entry, backslash separators, a
    // trailing "..", and two entries with the same base name.
    std::string hostile = test::zip_bytes({{"../../escape.so", "escaped"},
                                           {"a/b/liblwjgl.so", "lwjgl"},
                                           {"META-INF/MANIFEST.MF", "manifest"},
                                           {"folder/", ""},
                                           {"c\\d\\libwin.so", "backslashes"},
                                           {"x/..", "dots"},
                                           {"one/same.so", "first"},
                                           {"two/same.so", "second"}});
    fake.on("GET", "/lib/a.jar", FakeResponse::bytes("A"));
    fake.on("GET", "/maven/org/b/b/1/b-1.jar", FakeResponse::bytes("B"));
    fake.on("GET", "/natives/linux.jar", FakeResponse::bytes(hostile));
    fake.on("GET", "/natives/arm.jar", FakeResponse::bytes(test::zip_bytes({{"arm.so", "arm"}})));
    fake.on("GET", "/repo/e/e/2/e-2.jar", FakeResponse::bytes("E"));
    fake.on("GET", "/client.jar", FakeResponse::bytes("CLIENT"));
    // The libraries are: a with an explicit artifact; org.b:b:1 resolved from its name under the
    // maven base; c:c:1 allowed only on windows; "nothing" with no download; and org.b again with
    // only native classifiers. These expectations hold on a Linux host that is not arm64.
    json doc = {
        {"libraries",
         {{{"name", "a:a:1"}, {"downloads", {{"artifact", {{"path", "a/a.jar"}, {"url", fake.url("/lib/a.jar")}, {"sha1", sha1("A")}}}}}},
          {{"name", "org.b:b:1"}, {"sha1", sha1("B")}},
          {{"name", "c:c:1"}, {"rules", {{{"action", "allow"}, {"os", {{"name", "windows"}}}}}}},
          {{"name", "nothing"}},
          {{"name", "org.b:b:1"},
           {"downloads",
            {{"classifiers",
              {{"natives-linux", {{"path", "n/linux.jar"}, {"url", fake.url("/natives/linux.jar")}}},
               {"natives-linux-arm64", {{"path", "n/arm.jar"}, {"url", fake.url("/natives/arm.jar")}}},
               {"natives-windows", {{"path", "n/win.jar"}, {"url", fake.url("/natives/win.jar")}}}}}}}}}},
        {"downloads", {{"client", {{"url", fake.url("/client.jar")}, {"sha1", sha1("CLIENT")}}}}}};
    // The profile repeats a, which is fetched once and listed once, and adds e:e:2 resolved under
    // its own repository url, /repo/e/e/2/e-2.jar.
    json profile = {{"libraries", {{{"name", "a:a:1"}, {"downloads", {{"artifact", {{"path", "a/a.jar"}, {"url", fake.url("/lib/a.jar")}}}}}},
                                   {{"name", "e:e:2"}, {"url", fake.url("/repo/")}}}}};

    // A link where the natives folder belongs is replaced, not followed.
    fs::path outside = home.path() / "outside";
    fs::create_directories(outside);
    write_file(outside / "keep.so", "keep");
    fs::remove_all(instance / "natives");
    // The natives folder is replaced by a link to a folder outside the instance before the install
    // runs.
    fs::create_directory_symlink(outside, instance / "natives");

    auto class_path = install_libraries(context(), doc, profile);
    ASSERT_TRUE(class_path) << class_path.error();
    fs::path libs = game / "libraries";
    // The class path follows document order and then profile additions, with each library once;
    // the native classifier jar is not on it.
    EXPECT_THAT(*class_path, ElementsAre((libs / "a/a.jar").string(), (libs / "org/b/b/1/b-1.jar").string(),
                                         (libs / "e/e/2/e-2.jar").string()));
    // The client jar is appended last, at versions/<version>/<version>.jar.
    ASSERT_TRUE(install_client(context(), doc, *class_path));
    EXPECT_EQ(class_path->back(), (game / "versions" / "1.21.11" / "1.21.11.jar").string());
    EXPECT_EQ(fake.count("/natives/arm.jar") + fake.count("/natives/win.jar"), 0u);
    EXPECT_EQ(fake.count("/lib/a.jar"), 1u);

    fs::path natives = instance / "natives";
    EXPECT_FALSE(fs::is_symlink(natives));
    EXPECT_EQ(read_file(outside / "keep.so"), "keep");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(natives)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only base names are kept, with backslashes treated as separators. The manifest, the folder
    // entry and "x/.." are skipped, and escape.so lands inside the natives folder.
    EXPECT_THAT(names, ElementsAre("escape.so", "liblwjgl.so", "libwin.so", "same.so"));
    // Of two entries with the same base name, the later one wins.
    EXPECT_EQ(read_file(natives / "same.so"), "second");
    EXPECT_FALSE(fs::exists(home.path() / "escape.so"));
    EXPECT_FALSE(fs::exists(game / "escape.so"));
}

TEST_F(GameFilesTest, ANativeArchiveThatInflatesPastTheLimitsEndsTheLaunchAndIsRemoved) {
    // 16 << 20 is 16 MiB of zeros, which compresses to very little, so the size ratio is huge.
    std::string bomb = test::zip_bytes(
        {{"libfirst.so", "first"}, {"deep/zeros.so", std::string(16 << 20, '\0')}, {"libthird.so", "third"}});
    fake.on("GET", "/natives/bomb.jar", FakeResponse::bytes(bomb));
    json doc = {{"libraries",
                 {{{"downloads",
                    {{"classifiers", {{"natives-linux", {{"path", "n/bomb.jar"}, {"url", fake.url("/natives/bomb.jar")}}}}}}}}}}};
    struct Case {
        ExtractionLimits limits;
        std::string error;
    };
    // The first case is refused by its size ratio of 50. The second allows only 2 entries where
    // the archive holds 3.
    const std::vector<Case> cases = {
        {{kNativesExtraction.max_bytes, kMiB, 50},
         "Archive bomb.jar refused: it unpacks to more than 50 times its size"},
        {{kNativesExtraction.max_bytes, 0, 0, 2}, "Archive bomb.jar refused: it holds more than 2 entries"},
    };
    for (const auto& limits_case : cases) {
        auto c = context();
        c.natives_limits = limits_case.limits;
        auto class_path = install_libraries(c, doc, std::nullopt);
        ASSERT_FALSE(class_path);
        EXPECT_EQ(class_path.error(), limits_case.error);
        // The natives folder ends up empty even though libfirst.so comes before the refused entry.
        EXPECT_TRUE(fs::is_empty(instance / "natives"));
    }
}

}  // namespace
// A natives archive whose last entry is damaged in `how`: its recorded CRC, its deflated data, or the
// archive cut short; the first entry is whole.
std::string damaged_natives(std::string_view how) {
    // 64 KiB of one repeated byte gives libbad.so a compressed body that contains no zip signature
    // bytes.
    std::string bytes = test::zip_bytes({{"libgood.so", "good"}, {"libbad.so", std::string(64 * 1024, 'n')}});
    // Finds the second occurrence of a signature, which is libbad.so's header because libgood.so's
    // comes first.
    auto second = [&](std::string_view signature) {
        return bytes.find(signature, bytes.find(signature) + 1);
    };
    if (how == "crc") {
        // In the zip format, the CRC-32 sits at offset 14 of a local header and at offset 16 of a
        // central header. Both are flipped alike, so the headers still agree and only the check of
        // the inflated data can fail.
        bytes[second(std::string_view("PK\x03\x04", 4)) + 14] ^= 0x5A;
        bytes[second(std::string_view("PK\x01\x02", 4)) + 16] ^= 0x5A;
    } else if (how == "data") {
        std::size_t header = second(std::string_view("PK\x03\x04", 4));
        auto le16 = [&](std::size_t at) {
            return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        };
        // A local header is 30 fixed bytes followed by the name and the extra field, whose lengths
        // are little-endian at offsets 26 and 28. Data therefore starts at 30 + name length +
        // extra length.
        std::size_t data = header + 30 + le16(header + 26) + le16(header + 28);
        // Ten bytes just past the start of the deflated stream are overwritten with 0xFF, so
        // inflating it fails.
        for (std::size_t k = data + 2; k < data + 12; ++k) bytes[k] = static_cast<char>(0xFF);
    } else if (how == "cut") {
        // Dropping 30 bytes removes the whole end-of-central-directory record, which is at least
        // 22 bytes, and part of the central directory.
        bytes.resize(bytes.size() - 30);
    } else {
        // Any other label gives bytes that are not a zip at all.
        bytes = "not a zip at all";
    }
    return bytes;
}

TEST_F(GameFilesTest, ADamagedNativeArchiveEndsTheLaunchNamingItAndLeavesNothingOfIt) {
    // Each variant is served at its own URL and stored as n/lwjgl-<how>.jar, so the error names
    // lwjgl-<how>.jar.
    for (std::string how : {"crc", "data", "cut", "none"}) {
        SCOPED_TRACE(how);
        std::string url = "/natives/" + how + ".jar";
        fake.on("GET", url, FakeResponse::bytes(damaged_natives(how)));
        json doc = {
            {"libraries",
             {{{"downloads",
                {{"classifiers",
                  {{"natives-linux", {{"path", "n/lwjgl-" + how + ".jar"}, {"url", fake.url(url)}}}}}}}}}}};
        auto class_path = install_libraries(context(), doc, std::nullopt);
        ASSERT_FALSE(class_path);
        EXPECT_THAT(class_path.error(),
                    ::testing::StartsWith("Damaged native library lwjgl-" + how + ".jar: "));
        if (how == "crc") {
            // A CRC failure names the inner entry that failed, libbad.so.
            EXPECT_EQ(class_path.error(), "Damaged native library lwjgl-crc.jar: libbad.so: CRC error");
        }
        // libgood.so, which is whole and comes first, is removed as well: no part of a damaged
        // archive stays in the natives folder.
        EXPECT_TRUE(fs::is_empty(instance / "natives"));
    }
}

}  // namespace vorn
