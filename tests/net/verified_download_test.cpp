/*
 * Exercises download_verified, which fetches a URL into a sibling .part file, checks it against
 * optional SHA-1 and SHA-512 digests, and moves it onto the destination. Each test runs in a fresh
 * temporary folder against a local FakeServices server that counts the requests made for each
 * path. The retry sleep is replaced by a recorder, so backoff waits are checked without any real
 * delay. The cases cover skipping a file that already matches, three attempts for network, HTTP
 * and digest failures, stopping at once on file-system errors, serialising calls that share a part
 * file, and the stall time-out.
 */
#include "net/verified_download.h"

#include <gtest/gtest.h>

#include <thread>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "net/digest.h"
#include "support/fake_services.h"

namespace vorn {
namespace {

using test::FakeResponse;
using test::FakeServices;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Digest text is compared without regard to case, so several cases pass upper-case hex to show it.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class VerifiedDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the array must be writable; after the call it
        // holds the created folder's path.
        char pattern[] = "/tmp/vorn-download-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        auto made = HttpClient::create(HttpProfile::shared(), ProxySettings{});
        ASSERT_TRUE(made.ok());
        client = *made;
        // Recording instead of sleeping keeps retry tests fast and lets them assert the exact
        // waits, such as 350ms then 700ms.
        options.sleep = [this](std::chrono::milliseconds wait) { waits.push_back(wait); };
        // /file.jar serves body, whose digests are the sha1 and sha512 members below.
        fake.on("GET", "/file.jar", FakeResponse::bytes(body));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Both digests default to empty optionals, meaning no digest check.
    Status fetch(const std::string& target, const fs::path& destination, std::optional<std::string> sha1 = {},
                 std::optional<std::string> sha512 = {}) {
        return download_verified(*client, fake.url(target), destination, sha1, sha512, options);
    }

    FakeServices fake;
    HttpClientPtr client;
    fs::path dir;
    DownloadOptions options;
    std::vector<std::chrono::milliseconds> waits;
    // Declared before sha1 and sha512 because members are initialised in declaration order and
    // both digests are computed from body.
    const std::string body = "the client archive";
    const std::string sha1 = digest_hex(DigestKind::Sha1, body);
    const std::string sha512 = digest_hex(DigestKind::Sha512, body);
};

TEST_F(VerifiedDownload, KeepsAGoodFileWithoutAnyRequest) {
    auto dest = dir / "versions" / "1.21" / "1.21.jar";
    write_file(dest, body);
    struct Case {
        std::optional<std::string> sha1, sha512;
    };
    // An empty-string digest behaves like no digest, and upper-case hex still matches, so every
    // combination accepts the present file without a request.
    const std::vector<Case> cases = {{{}, {}},          {std::string(), {}},
                                     {upper(sha1), {}}, {{}, upper(sha512)},
                                     {sha1, sha512},    {std::string(), sha512}};
    for (const auto& c : cases) {
        ASSERT_TRUE(fetch("/file.jar", dest, c.sha1, c.sha512).ok());
    }
    // No digest: whatever is there stays, even a folder.
    write_file(dir / "other" / "doc.json", "anything");
    ASSERT_TRUE(fetch("/file.jar", dir / "other" / "doc.json").ok());
    // Without a digest, presence alone is enough, so even a folder at the destination counts as
    // done.
    ASSERT_TRUE(fetch("/file.jar", dir / "other").ok());
    EXPECT_EQ(fake.count("/file.jar"), 0u);
    EXPECT_EQ(read_file(dir / "other" / "doc.json"), "anything");
}

TEST_F(VerifiedDownload, FetchesVerifiesAndMovesIntoPlace) {
    auto dest = dir / "libraries" / "org" / "lib.jar";
    write_file(dest, "stale contents");
    // The stale file does not match, so exactly one request is made. The body goes to lib.part
    // (the last extension replaced) and is renamed over the destination, which leaves no part file
    // and calls no sleep.
    ASSERT_TRUE(fetch("/file.jar", dest, upper(sha1), sha512).ok());
    EXPECT_EQ(read_file(dest), body);
    EXPECT_FALSE(fs::exists(dir / "libraries" / "org" / "lib.part"));
    EXPECT_EQ(fake.count("/file.jar"), 1u);
    EXPECT_TRUE(waits.empty());
}

TEST_F(VerifiedDownload, CallsSharingAPartFileTakeTurns) {
    // 200 KiB sent in 16 KiB pieces 5 ms apart is about 13 pieces, roughly 65 ms per transfer,
    // which is long enough for the four threads to overlap.
    const std::string json_body(200 * 1024, 'j'), jar_body(200 * 1024, 'k');
    fake.on("GET", "/x.json", FakeResponse::bytes(json_body).slowly(16 * 1024, std::chrono::milliseconds(5)));
    fake.on("GET", "/x.jar", FakeResponse::bytes(jar_body).slowly(16 * 1024, std::chrono::milliseconds(5)));
    const auto json_sha1 = digest_hex(DigestKind::Sha1, json_body);
    const auto jar_sha1 = digest_hex(DigestKind::Sha1, jar_body);
    std::vector<std::thread> calls;
    std::vector<Status> results(4, ok_status());
    // "x.json" and "x.jar" share "x.part"; "x.jar" is also asked for twice.
    calls.emplace_back([&] { results[0] = fetch("/x.json", dir / "x.json", json_sha1); });
    calls.emplace_back([&] { results[1] = fetch("/x.jar", dir / "x.jar", jar_sha1); });
    calls.emplace_back([&] { results[2] = fetch("/x.jar", dir / "x.jar", jar_sha1); });
    calls.emplace_back([&] { results[3] = fetch("/x.json", dir / "x.json", json_sha1); });
    for (auto& call : calls) call.join();
    for (const auto& result : results) EXPECT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(read_file(dir / "x.json"), json_body);
    EXPECT_EQ(read_file(dir / "x.jar"), jar_body);
    // A maximum of one request in flight shows that all four calls took turns, across both
    // targets, because they share x.part.
    EXPECT_EQ(fake.max_in_flight(), 1u);
    // The later call for one target finds it in place after its turn and asks for nothing.
    EXPECT_EQ(fake.count("/x.json"), 1u);
    EXPECT_EQ(fake.count("/x.jar"), 1u);
}

TEST_F(VerifiedDownload, ADigestThatCanNeverMatchFailsThreeTimes) {
    struct Case {
        std::optional<std::string> sha1, sha512;
        std::string message;
    };
    // Each digest is malformed (a trailing space, one character short, one extra character), so
    // neither the existing file nor any download can ever match it.
    const std::vector<Case> cases = {
        {sha1 + " ", {}, "SHA-1 mismatch for "},
        {sha1.substr(1), {}, "SHA-1 mismatch for "},
        {{}, sha512 + "0", "SHA-512 mismatch for "},
    };
    for (const auto& c : cases) {
        auto dest = dir / "x.jar";
        write_file(dest, body);  // present and good, but the digest never agrees
        waits.clear();
        fake.clear_log();
        auto result = fetch("/file.jar", dest, c.sha1, c.sha512);
        ASSERT_FALSE(result.ok());
        // The message is the digest name followed by the URL; only the third attempt's message
        // reaches the caller.
        EXPECT_EQ(result.error(), c.message + fake.url("/file.jar"));
        EXPECT_EQ(fake.count("/file.jar"), 3u);
        // Three attempts bring two waits: the wait doubles from 350ms to 700ms, and none follows
        // the last attempt.
        EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{350ms, 700ms}));
        EXPECT_EQ(read_file(dest), body);  // the old file is untouched
        // Each mismatching download stays in x.part and is removed on failure, so the good file is
        // never overwritten.
        EXPECT_FALSE(fs::exists(dir / "x.part"));
    }
}

TEST_F(VerifiedDownload, RetriedFailuresEndWithTheThirdMessage) {
    fake.on("GET", "/missing", FakeResponse::text("no", 404));
    fake.on("GET", "/cut", FakeResponse::cut_off(std::string(5000, 'c')));
    fake.on("GET", "/dropped", FakeResponse::dropped());
    auto url = [&](const char* target) { return fake.url(target); };

    auto missing = fetch("/missing", dir / "a.jar");
    // HTTP errors are retried like network errors; the text is the status code and reason, then
    // the URL.
    EXPECT_EQ(missing.error(), "HTTP 404 Not Found for " + url("/missing"));
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{350ms, 700ms}));

    auto cut = fetch("/cut", dir / "b.jar");
    EXPECT_EQ(cut.error().rfind("Read error for " + url("/cut") + ": ", 0), 0u) << cut.error();
    auto dropped = fetch("/dropped", dir / "c.jar");
    EXPECT_EQ(dropped.error().rfind("Network error for " + url("/dropped") + ": ", 0), 0u) << dropped.error();
    for (const char* path : {"/missing", "/cut", "/dropped"}) EXPECT_EQ(fake.count(path), 3u) << path;
    // None of the three failed downloads leaves a destination or a part file behind.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(VerifiedDownload, AFailureThenASuccessSucceeds) {
    // fail_first serves the failing response the given number of times and the good one after
    // that, so one dropped connection costs a single 350ms wait.
    fake.fail_first("GET", "/flaky", 1, FakeResponse::dropped(), FakeResponse::bytes(body));
    fake.fail_first("GET", "/flaky2", 2, FakeResponse::text("busy", 503), FakeResponse::bytes(body));
    ASSERT_TRUE(fetch("/flaky", dir / "f.jar", sha1).ok());
    EXPECT_EQ(read_file(dir / "f.jar"), body);
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{350ms}));
    ASSERT_TRUE(fetch("/flaky2", dir / "g.jar", {}, sha512).ok());
    // Two 503 answers and then success make three requests in all, still within the three-attempt
    // limit.
    EXPECT_EQ(fake.count("/flaky2"), 3u);
}

TEST_F(VerifiedDownload, FileSystemFailuresEndAtOnce) {
    // The parent folder cannot be created: a file stands where it should be.
    write_file(dir / "blocker", "file");
    // The parent folder cannot be created, so the call fails before any request. The error is bare
    // system text, without the "for URL" suffix that network errors carry.
    auto no_folder = fetch("/file.jar", dir / "blocker" / "x.jar");
    ASSERT_FALSE(no_folder.ok());
    EXPECT_EQ(fake.count("/file.jar"), 0u);
    EXPECT_EQ(no_folder.error().find("for "), std::string::npos) << "plain error text expected";

    // The part file cannot be written: a folder stands in its place.
    fs::create_directories(dir / "w" / "x.part");
    auto no_write = fetch("/file.jar", dir / "w" / "x.jar");
    ASSERT_FALSE(no_write.ok());
    // Opening the part file fails after the request was made. The error is only the system
    // message, and the folder in the part file's place is left as it was.
    EXPECT_EQ(no_write.error(), "Is a directory");
    EXPECT_EQ(fake.count("/file.jar"), 1u);
    EXPECT_TRUE(fs::is_directory(dir / "w" / "x.part"));

    // The part file cannot be moved: a folder that is not empty holds the destination's name.
    write_file(dir / "m" / "x.jar" / "inside", "keep");
    fake.clear_log();
    // The download and the check succeed, but the rename fails because a folder that is not empty
    // holds the name. The verified body stays in x.part, and the call neither retries nor waits.
    auto no_move = fetch("/file.jar", dir / "m" / "x.jar", sha1);
    ASSERT_FALSE(no_move.ok());
    EXPECT_EQ(fake.count("/file.jar"), 1u);
    EXPECT_EQ(read_file(dir / "m" / "x.part"), body);
    EXPECT_EQ(read_file(dir / "m" / "x.jar" / "inside"), "keep");
    EXPECT_TRUE(waits.empty());
}

TEST_F(VerifiedDownload, PartFileNaming) {
    // Only the last extension is replaced, so 1.21.jar and 1.21.json share one part file. A name
    // with no extension, even one that starts with a dot, gets .part appended.
    const std::vector<std::pair<fs::path, fs::path>> cases = {
        {"v/1.21/1.21.jar", "v/1.21/1.21.part"},
        {"v/1.21/1.21.json", "v/1.21/1.21.part"},
        {"a.tar.gz", "a.tar.part"},
        {"x", "x.part"},
        {".cache", ".cache.part"},
        {"d/noext", "d/noext.part"},
    };
    for (const auto& [dest, part] : cases) EXPECT_EQ(part_file_path(dest), part) << dest;
}

// A download that keeps moving is not cut off by the client's total time-out; a stalled one is.
TEST_F(VerifiedDownload, SlowButMovingSucceedsStalledFails) {
    // The body arrives in eight 1000-byte pieces 100ms apart, about 800ms in all, far beyond this
    // client's 300ms value, so a total limit alone would cut it off.
    auto made = HttpClient::create({"test", 300ms, {}}, ProxySettings{});
    ASSERT_TRUE(made.ok());
    std::string big(8000, 'b');
    fake.on("GET", "/slow", FakeResponse::bytes(big).slowly(1000, 100ms));
    ASSERT_TRUE(download_verified(**made, fake.url("/slow"), dir / "slow.zip",
                                  digest_hex(DigestKind::Sha1, big), {}, options)
                    .ok());
    EXPECT_EQ(read_file(dir / "slow.zip"), big);

    fake.on("GET", "/stall", FakeResponse::bytes(big).slowly(1000, 2500ms));
    // Pieces 2500ms apart exceed the 1s stall limit, so the read fails without progress and the
    // part file is removed.
    options.stall_timeout = 1s;
    auto stalled = download_verified(**made, fake.url("/stall"), dir / "stall.zip", {}, {}, options);
    ASSERT_FALSE(stalled.ok());
    EXPECT_EQ(stalled.error().rfind("Read error for ", 0), 0u) << stalled.error();
    EXPECT_FALSE(fs::exists(dir / "stall.part"));
}

// A digest matches regardless of letter case but otherwise exactly. An empty digest only asks that
// the path exist, and a missing path never matches.
TEST(FileDigests, MatchRules) {
    char pattern[] = "/tmp/vorn-digest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    write_file(dir / "f.bin", "abc");
    const std::string sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
    EXPECT_TRUE(file_matches_sha1(dir / "f.bin", sha1));
    EXPECT_TRUE(file_matches_sha1(dir / "f.bin", upper(sha1)));
    EXPECT_FALSE(file_matches_sha1(dir / "f.bin", sha1 + " "));
    EXPECT_TRUE(file_matches_sha512(dir / "f.bin", digest_hex(DigestKind::Sha512, "abc")));
    EXPECT_TRUE(file_matches_sha1(dir / "f.bin", ""));
    EXPECT_TRUE(file_matches_sha1(dir, ""));  // a folder counts as present
    EXPECT_FALSE(file_matches_sha1(dir, sha1));
    EXPECT_FALSE(file_matches_sha1(dir / "missing", ""));
    EXPECT_FALSE(file_matches_sha512(dir / "missing", "00"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vorn
