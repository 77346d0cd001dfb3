// Installing a Temurin JDK from the (fake) Adoptium API, and unpacking archives safely.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>

#include "java/java_install.h"
#include "java/jdk_archive.h"
#include "model/json_io.h"
#include "net/digest.h"
#include "support/core_fixture.h"
#include "support/fake_java.h"
#include "support/fake_jdk.h"
#include "support/fake_services.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;
using test::FakeServices;
using testing::TarEntry;

// A private TMPDIR for the test, so that what the installer leaves there can be seen.
class ScopedTmpDir {
  public:
    // Creates the folder and points TMPDIR at it for the fixture's lifetime, remembering any
    // earlier value.
    explicit ScopedTmpDir(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir_);
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", dir_.c_str(), 1);
    }
    // Restores or removes TMPDIR so later tests see the environment as it was.
    ~ScopedTmpDir() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    // fs::is_empty throws for a missing folder; the constructor has created it.
    bool empty() const { return fs::is_empty(dir_); }

  private:
    fs::path dir_;
    std::optional<std::string> old_;
};

// One progress callback, compared as a whole so expected sequences can be written as lists.
struct Progress {
    std::uint32_t percent;
    std::string detail;
    bool operator==(const Progress&) const = default;
};

class JavaInstall : public ::testing::Test {
  protected:
    // Members are built in declaration order, so fake already has its url when the core's setup
    // hook sets the Adoptium endpoint; tmp lies under the core's home.
    JavaInstall()
        : core({}, [this](Platform& platform) {
              ServiceEndpoints endpoints;
              endpoints.adoptium = fake.url();
              platform.endpoints = std::make_shared<const ServiceEndpoints>(endpoints);
          }),
          tmp(core.home.path() / "tmp") {}

    // Serves `archive` as the JDK of `major`, with its real checksum unless one is given.
    void serve(std::uint32_t major, const std::string& archive, std::optional<std::string> checksum = std::nullopt,
               std::function<void(FakeResponse&)> shape = {}) {
        // By default the assets answer carries the archive's real SHA-256, so verification passes
        // unless a checksum is given.
        fake.on("GET", testing::adoptium_assets_path(major),
                FakeResponse::json(testing::adoptium_assets_json(checksum.value_or(digest_hex(DigestKind::Sha256, archive)))));
        auto binary = FakeResponse::bytes(archive);
        // shape changes only the binary response, for example to slow it, drop it or send it
        // chunked.
        if (shape) shape(binary);
        fake.on("GET", testing::adoptium_binary_path(major), binary);
    }

    Result<JavaRuntimeInfo> install(std::uint32_t major) {
        // Cleared on each call so a loop over cases sees only the current install's steps.
        progress.clear();
        return install_temurin_jdk(core.state(), major, [this](std::uint32_t percent, const std::string& detail) {
            progress.push_back({percent, detail});
        });
    }

    fs::path runtimes() { return core.state().dirs.runtimes; }

    FakeServices fake;
    testing::CoreFixture core;
    ScopedTmpDir tmp;
    std::vector<Progress> progress;
};

TEST_F(JavaInstall, DownloadsVerifiesAndUnpacksWithProgress) {
    std::string archive = testing::fake_jdk_tar_gz("jdk-21.0.2+13/", "21.0.2", 1 << 20);
    // Sent in 32 KiB pieces with no pause between them, so several download steps are reported.
    serve(21, archive, std::nullopt, [](FakeResponse& r) { r.slowly(32 * 1024, std::chrono::milliseconds(0)); });

    auto installed = install(21);
    ASSERT_TRUE(installed) << installed.error();
    auto java = runtimes() / "jdk-21" / "jdk-21.0.2+13" / "bin" / "java";
    EXPECT_EQ(*installed, (JavaRuntimeInfo{java.string(), 21, "openjdk version \"21.0.2\" 2024-01-16", true}));
    struct stat info {};
    ASSERT_EQ(::stat(java.c_str(), &info), 0);
    // Masking with 07777 checks that java ends up with execute bits and no setuid, setgid or
    // sticky bit.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    // A relative link inside the archive is kept as written.
    EXPECT_EQ(fs::read_symlink(java.parent_path().parent_path() / "legal" / "java.xml" / "LICENSE"),
              "../java.base/LICENSE");

    // At least a start step, one download step, extracting and ready.
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress.front(), (Progress{5, "Downloading Adoptium Temurin Java 21..."}));
    EXPECT_EQ(progress[progress.size() - 2], (Progress{88, "Extracting Java 21..."}));
    EXPECT_EQ(progress.back(), (Progress{100, "Java 21 ready"}));
    char total[32];
    // Formats the total as the detail text does, in MiB to one decimal place: an archive of
    // 1572864 bytes gives "1.5".
    std::snprintf(total, sizeof total, "%.1f", archive.size() / 1048576.0);
    std::uint32_t last = 5;
    // Every step between the first and the last two must rise at least two points above the one
    // before and stay at or below 85.
    for (std::size_t i = 1; i + 2 < progress.size(); ++i) {
        EXPECT_GE(progress[i].percent, last + 2);
        EXPECT_LE(progress[i].percent, 85u);
        EXPECT_THAT(progress[i].detail, ::testing::MatchesRegex(R"(Downloading Java 21 \([0-9]+\.[0-9] / )" +
                                                                std::string(total) + R"( MB\))"));
        last = progress[i].percent;
    }
    EXPECT_GE(last, 83u);  // the whole body was counted

    auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/v3/assets/latest/21/hotspot?architecture=x64&image_type=jdk&os=linux&vendor=eclipse");
    EXPECT_EQ(requests[1].path, testing::adoptium_binary_path(21));
    // Every request, the assets query as well as the binary, sends the launcher's User-Agent.
    for (const auto& request : requests) EXPECT_EQ(request.header("User-Agent"), "VornLauncher/1.0");
    // The install left nothing in TMPDIR.
    EXPECT_TRUE(tmp.empty());
}

TEST_F(JavaInstall, ProgressTextsAndSteps) {
    // 10 × 1048576 bytes prints as 10.0, and 1572864 bytes as 1.5.
    EXPECT_EQ(java_download_detail(21, 10 * 1048576ull, 100 * 1048576ull), "Downloading Java 21 (10.0 / 100.0 MB)");
    EXPECT_EQ(java_download_detail(8, 0, 1572864), "Downloading Java 8 (0.0 / 1.5 MB)");

    // Without an announced length only the fixed steps are reported.
    serve(17, testing::fake_jdk_tar_gz("jdk-17.0.9+9/", "17.0.9", 1 << 19), std::nullopt,
          [](FakeResponse& r) { r.chunked(); });
    auto installed = install(17);
    ASSERT_TRUE(installed) << installed.error();
    // With a chunked body there is no length, so only 5, 88 and 100 appear.
    EXPECT_EQ(progress, (std::vector<Progress>{{5, "Downloading Adoptium Temurin Java 17..."},
                                               {88, "Extracting Java 17..."},
                                               {100, "Java 17 ready"}}));
}

TEST_F(JavaInstall, AWorkingRuntimeInPlaceIsReusedWithoutAsking) {
    // A runtime already in the major's folder is found without any request or progress step.
    auto java = testing::make_fake_runtime(runtimes() / "jdk-17" / "jdk-17.0.2", "17.0.2");
    auto installed = install(17);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(installed->path, java.string());
    EXPECT_TRUE(installed->managed);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(JavaInstall, FailuresAndWhatTheyLeave) {
    std::string archive = testing::fake_jdk_tar_gz("jdk-21.0.2+13/", "21.0.2");
    const std::string assets = testing::adoptium_assets_path(21);
    const std::string binary = testing::adoptium_binary_path(21);
    const std::string sum = digest_hex(DigestKind::Sha256, archive);
    struct Case {
        std::string name;
        std::function<void()> setup;
        std::string message;  // a text ending in "*" is a prefix
        bool binary_asked;
    };
    // Each case sets up one failure. binary_asked says whether the install got as far as
    // requesting the archive, and "short checksum" drops one character to leave 63 hex digits.
    const std::vector<Case> cases = {
        {"assets status", [&] { fake.on("GET", assets, FakeResponse::json("{}", 503)); },
         "Adoptium returned HTTP 503 Service Unavailable for Java 21", false},
        {"assets unreachable", [&] { fake.on("GET", assets, FakeResponse::dropped()); }, "Failed downloading Java 21: *",
         false},
        {"no list", [&] { fake.on("GET", assets, FakeResponse::json(R"({"binary":{}})")); },
         "Adoptium gave no SHA-256 checksum for Java 21", false},
        {"no checksum", [&] { fake.on("GET", assets, FakeResponse::json(testing::adoptium_assets_json(""))); },
         "Adoptium gave no SHA-256 checksum for Java 21", false},
        {"short checksum",
         [&] { fake.on("GET", assets, FakeResponse::json(testing::adoptium_assets_json(sum.substr(1)))); },
         "Adoptium gave no SHA-256 checksum for Java 21", false},
        {"binary 404",
         [&] {
             serve(21, archive);
             // Set after serve, so the binary route answers 404 instead of the archive.
             fake.on("GET", binary, FakeResponse::json(R"({"errorMessage":"none"})", 404));
         },
         "Adoptium returned HTTP 404 Not Found for Java 21", true},
        {"wrong checksum", [&] { serve(21, archive, std::string(64, 'F')); }, "SHA-256 mismatch for Java 21", true},
        {"cut off", [&] { serve(21, archive, std::nullopt, [](FakeResponse& r) { r.drop = FakeResponse::Drop::MidBody; }); },
         "Download interrupted: *", true},
        {"not an archive", [&] { serve(21, "<html>maintenance</html>"); }, "Invalid Java archive jdk-21.tar.gz: *", true},
        {"too deep",
         [&] {
             // The only java is at a/b/c/d/bin/java, which the install does not accept as the
             // runtime's bin/java.
             serve(21, testing::make_tar_gz({TarEntry::file("a/b/c/d/bin/java",
                                                            testing::fake_java_script(testing::java_banner("21")),
                                                            0755)}));
         },
         "Extracted archive did not contain bin/java", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The request log is cleared per case, so count sees only this case's requests.
        fake.clear_log();
        c.setup();
        auto installed = install(21);
        ASSERT_FALSE(installed);
        // A message ending in "*" is matched as a prefix, with the star removed.
        if (c.message.back() == '*') {
            EXPECT_THAT(installed.error(), ::testing::StartsWith(c.message.substr(0, c.message.size() - 1)));
        } else {
            EXPECT_EQ(installed.error(), c.message);
        }
        EXPECT_EQ(fake.count(binary), c.binary_asked ? 1u : 0u);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front(), (Progress{5, "Downloading Adoptium Temurin Java 21..."}));
        // Only failures found after the checksum passes reach the 88 Extracting step.
        bool extracting = c.name == "not an archive" || c.name == "too deep";
        EXPECT_EQ(progress.back().percent == 88, extracting);  // never "Extracting" before the check holds
        EXPECT_LE(progress.back().percent, 88u);
        // Neither the target (not even empty) nor a work folder or a download stays behind.
        EXPECT_TRUE(tmp.empty());
        // After any failure, runtimes is empty, not even holding the major's folder.
        EXPECT_TRUE(fs::is_empty(runtimes()));
    }
}

// The download and the unpacking live in the runtimes folder under names that say they are in progress,
// never in the shared temporary folder; what an interrupted install left there goes at the next one.
TEST_F(JavaInstall, WorkInProgressIsNamedSoAndAnInterruptedInstallsLeftoversGoNextTime) {
    // Leftovers named like an earlier install's download and partial folders, for two different
    // majors.
    const fs::path stale_download = runtimes() / ".jdk-21.download-Ab12Cd" / "jdk-21.tar.gz";
    const fs::path stale_partial = runtimes() / ".jdk-17.partial-Ef34Gh" / "jdk-17" / "bin" / "java";
    testing::write_file(stale_download, "half an archive");
    testing::write_file(stale_partial, "half a runtime");
    serve(21, testing::fake_jdk_tar_gz("jdk-21.0.2+13/", "21.0.2", 1 << 20));

    std::vector<std::string> during_download;
    auto installed = install_temurin_jdk(core.state(), 21, [&](std::uint32_t percent, const std::string&) {
        // Looks once, at the first download step strictly between 5 and 88, while the archive is
        // arriving.
        if (percent <= 5 || percent >= 88 || !during_download.empty()) return;
        EXPECT_TRUE(tmp.empty());
        for (const auto& entry : fs::directory_iterator(runtimes())) {
            during_download.push_back(entry.path().filename().string());
            EXPECT_FALSE(fs::is_empty(entry.path()));  // the archive arriving
        }
    });
    ASSERT_TRUE(installed) << installed.error();
    ASSERT_EQ(during_download.size(), 1u);
    // The work folder starts with a dot and names the major, "download" and six more characters.
    EXPECT_THAT(during_download.front(), ::testing::MatchesRegex(R"(\.jdk-21\.download-.{6})"));
    // After success only jdk-21 remains, so both stale folders were removed.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(runtimes()), fs::directory_iterator()),
              std::vector<fs::path>{runtimes() / "jdk-21"});
    EXPECT_TRUE(tmp.empty());
}

TEST_F(JavaInstall, AStalledDownloadEndsAndASlowSteadyOneFinishes) {
    std::string archive = testing::fake_jdk_tar_gz("jdk-21.0.2+13/", "21.0.2", 2 << 20);
    // More than 1 MiB, so the first 500 kB stops well short of the end.
    ASSERT_GT(archive.size(), 1u << 20);
    // 500 kB, then silence for longer than any test runs.
    serve(21, archive, std::nullopt, [](FakeResponse& r) { r.slowly(500 * 1000, std::chrono::minutes(10)); });
    // The fourth argument is the stall limit: two seconds without data end the download.
    auto stalled = install_temurin_jdk(core.state(), 21, {}, std::chrono::seconds(2));
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error(), "Download interrupted: error reading response body: no data received for 2 seconds");

    // The lock of the major is free again; a body that keeps moving takes longer than the limit in all.
    serve(21, archive, std::nullopt,
          [](FakeResponse& r) { r.slowly(128 * 1024, std::chrono::milliseconds(250)); });
    // More than 1 MiB in 128 KiB pieces is more than 8 pieces, 250 ms apart, so over 2 seconds in
    // all, yet data never stops for 2 seconds.
    auto steady = install_temurin_jdk(core.state(), 21, {}, std::chrono::seconds(2));
    ASSERT_TRUE(steady) << steady.error();
    EXPECT_EQ(steady->major, 21u);
}

TEST_F(JavaInstall, UnsupportedMajorsAskNothing) {
    // 0, 11 and 16 are refused before any event, request or folder.
    for (std::uint32_t major : {11u, 16u, 0u}) {
        auto reply = core.call("install_java_runtime", "{\"major\":" + std::to_string(major) + "}");
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.body, "Unsupported Java major version: " + std::to_string(major));
    }
    EXPECT_TRUE(core.events->snapshot().empty());
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_FALSE(fs::exists(runtimes() / "jdk-11"));
}

TEST_F(JavaInstall, TheCommandSendsItsProgressAsEvents) {
    serve(25, testing::fake_jdk_tar_gz("jdk-25.0.1+8/", "25.0.1"));
    auto reply = core.call("install_java_runtime", R"({"major":25})");
    ASSERT_TRUE(reply.ok) << reply.body;
    auto java = runtimes() / "jdk-25" / "jdk-25.0.1+8" / "bin" / "java";
    // The reply body is the compact JSON of the installed runtime.
    EXPECT_EQ(reply.body, to_compact_json(JavaRuntimeInfo{java.string(), 25, "openjdk version \"25.0.1\" 2024-01-16", true}));
    auto events = core.events->snapshot();
    ASSERT_FALSE(events.empty());
    for (const auto& event : events) EXPECT_EQ(event.name, "java-install-progress");
    // Each event's payload carries detail, major and progress, starting at the 5 step.
    EXPECT_EQ(events.front().payload, R"({"detail":"Downloading Adoptium Temurin Java 25...","major":25,"progress":5})");
    EXPECT_EQ(events.back().payload, R"({"detail":"Java 25 ready","major":25,"progress":100})");
}

TEST_F(JavaInstall, TwoInstallsOfOneMajorDownloadOnce) {
    // Each answer waits 200 ms so the two installs overlap.
    serve(21, testing::fake_jdk_tar_gz("jdk-21.0.2+13/", "21.0.2"), std::nullopt,
          [](FakeResponse& r) { r.after(std::chrono::milliseconds(200)); });
    auto run = [this] { return install_temurin_jdk(core.state(), 21, {}); };
    auto first = std::async(std::launch::async, run);
    auto second = std::async(std::launch::async, run);
    auto a = first.get();
    auto b = second.get();
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(*a, *b);
    // Both return the same runtime, yet the archive was fetched only once.
    EXPECT_EQ(fake.count(testing::adoptium_binary_path(21)), 1u);
}

class JdkArchive : public ::testing::Test {
  protected:
    // Packs the entries into an archive in the temporary home and unpacks it into target.
    Status extract(const std::vector<TarEntry>& entries) {
        auto archive = home.path() / "jdk.tar.gz";
        testing::write_file(archive, testing::make_tar_gz(entries));
        return extract_jdk_archive(archive, target);
    }
    testing::TempHome home;
    fs::path target = home.path() / "runtimes" / "jdk-21";
    fs::path outside = home.path() / "outside";
};

TEST_F(JdkArchive, HostileEntriesAreSkippedAndNothingLeavesTheFolder) {
    fs::create_directories(outside);
    fs::create_directories(target / "jdk");
    testing::write_file(outside / "victim", "keep");
    // Links left in the folder by an earlier attempt.
    fs::create_directory_symlink(outside, target / "jdk" / "old-dir-link");
    // A file link left behind, which an archive file of the same name must replace rather than
    // write through.
    fs::create_symlink(outside / "victim", target / "jdk" / "old-file-link");

    // Hostile entries are skipped instead of failing the extraction, as the success check and the
    // last entry being unpacked show.
    auto status = extract({
        TarEntry::file("../escape", "x"),
        TarEntry::file("/abs/escape", "x"),
        TarEntry::file("jdk/../../escape", "x"),
        TarEntry::file("./jdk/bin/java", "#!/bin/sh\n", 06777),
        TarEntry::file("jdk/lib/CON.txt", "x"),
        TarEntry::file("jdk/old-dir-link/through", "x"),
        TarEntry::file("jdk/old-file-link", "replaced"),
        TarEntry::symlink("jdk/lib/up", "../../../outside"),
        TarEntry::symlink("jdk/lib/absolute", "/etc/passwd"),
        TarEntry::symlink("jdk/lib/self", ".."),
        TarEntry::symlink("jdk/lib/twisty", "sub/../../.."),
        TarEntry::symlink("jdk/lib/inside", "../bin/java"),
        TarEntry::symlink("jdk/binlink", "bin"),
        TarEntry::file("jdk/binlink/through", "x"),
        TarEntry::hardlink("jdk/hard-out", "../outside/victim"),
        TarEntry::hardlink("jdk/hard-in", "jdk/bin/java"),
        TarEntry::fifo("jdk/fifo"),
        TarEntry::device("jdk/null"),
        TarEntry::file("jdk/after", "still unpacked"),
    });
    ASSERT_TRUE(status) << status.error();

    // The file behind the old links is unchanged, and nothing new appeared beside it.
    EXPECT_EQ(testing::read_file(outside / "victim"), "keep");
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(outside), fs::directory_iterator()),
              std::vector<fs::path>{outside / "victim"});
    EXPECT_FALSE(fs::exists(home.path() / "escape"));
    EXPECT_FALSE(fs::exists(home.path() / "runtimes" / "escape"));

    auto jdk = target / "jdk";
    struct stat info {};
    ASSERT_EQ(::stat((jdk / "bin" / "java").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);  // executable, never setuid, setgid or writable by others
    EXPECT_EQ(info.st_nlink, 2u);            // and the hard link inside
    EXPECT_FALSE(fs::exists(jdk / "lib" / "CON.txt"));
    // The stale link was replaced by a plain file with the archive's content.
    EXPECT_FALSE(fs::is_symlink(jdk / "old-file-link"));
    EXPECT_EQ(testing::read_file(jdk / "old-file-link"), "replaced");
    // Links that leave jdk, by an absolute path or through .., are not created.
    for (const char* name : {"up", "absolute", "self", "twisty"}) {
        EXPECT_FALSE(fs::is_symlink(jdk / "lib" / name)) << name;
    }
    // A link that stays inside the folder is kept as written.
    EXPECT_EQ(fs::read_symlink(jdk / "lib" / "inside"), "../bin/java");
    EXPECT_TRUE(fs::is_symlink(jdk / "binlink"));
    // Writing through the binlink link was refused, so bin gains no file.
    EXPECT_FALSE(fs::exists(jdk / "bin" / "through"));
    EXPECT_FALSE(fs::exists(jdk / "hard-out"));
    // symlink_status looks at the entry itself, so even a dangling entry of any kind would count.
    EXPECT_FALSE(fs::exists(fs::symlink_status(jdk / "fifo")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(jdk / "null")));
    EXPECT_EQ(testing::read_file(jdk / "after"), "still unpacked");
}

TEST_F(JdkArchive, AnArchiveThatInflatesPastTheLimitsIsRefusedAndRemoved) {
    // Content already in target must survive a refused extraction.
    testing::write_file(target / "earlier" / "kept", "not ours to remove");
    auto archive = home.path() / "bomb.tar.gz";
    testing::write_file(archive, testing::make_tar_gz({TarEntry::dir("jdk/"),
                                                       TarEntry::file("jdk/bin/java", "#!/bin/sh\n", 0755),
                                                       TarEntry::file("jdk/lib/zeros", std::string(16 << 20, '\0')),
                                                       TarEntry::file("jdk/release", "never reached")}));
    // Sixteen MiB of zeros compresses to under 100 KiB, so the unpacked size is a large multiple
    // of the file size.
    ASSERT_LT(fs::file_size(archive), 100u * 1024);
    struct Case {
        ExtractionLimits limits;
        std::string error;
    };
    // Each case trips one limit, and its message names total size, ratio to the archive's size or
    // entry count.
    const std::vector<Case> cases = {
        {{4 * kMiB, 0, 0}, "Archive bomb.tar.gz refused: it unpacks to more than 4 MB"},
        {{kJdkExtraction.max_bytes, kMiB, 50}, "Archive bomb.tar.gz refused: it unpacks to more than 50 times its size"},
        {{kJdkExtraction.max_bytes, 0, 0, 2}, "Archive bomb.tar.gz refused: it holds more than 2 entries"},
    };
    for (const auto& c : cases) {
        auto status = extract_jdk_archive(archive, target, c.limits);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), c.error);
        // After each refusal, target holds only earlier, so partly unpacked entries were removed.
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(target), fs::directory_iterator()),
                  std::vector<fs::path>{target / "earlier"});
        EXPECT_EQ(testing::read_file(target / "earlier" / "kept"), "not ours to remove");
    }
}

TEST_F(JdkArchive, ReaderAndFileSystemErrors) {
    auto missing = extract_jdk_archive(home.path() / "none.tar.gz", target);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Cannot read " + (home.path() / "none.tar.gz").string() + ": No such file or directory");

    // The download is a ".tar.gz": the texts name the archive and never call it a zip.
    testing::write_file(home.path() / "plain.tar.gz", "plain text, not gzip");
    auto plain = extract_jdk_archive(home.path() / "plain.tar.gz", target);
    ASSERT_FALSE(plain);
    EXPECT_THAT(plain.error(), ::testing::StartsWith("Invalid Java archive plain.tar.gz: "));

    // A truncated archive: what came before stays, the reader's own text is the error.
    std::string whole = testing::make_tar_gz(
        {TarEntry::file("jdk/first", "one"), TarEntry::file("jdk/big", std::string(1 << 20, 'z'))}, 0);
    // The first 20 bytes end inside the gzip stream, so the reader fails before any entry.
    testing::write_file(home.path() / "short.tar.gz", whole.substr(0, 20));
    auto short_one = extract_jdk_archive(home.path() / "short.tar.gz", target);
    ASSERT_FALSE(short_one);
    EXPECT_EQ(short_one.error(), "Invalid Java archive short.tar.gz: truncated gzip input");
    // Cut halfway, jdk/first is already written when jdk/big fails, and it stays.
    testing::write_file(home.path() / "cut.tar.gz", whole.substr(0, whole.size() / 2));
    auto cut = extract_jdk_archive(home.path() / "cut.tar.gz", target);
    ASSERT_FALSE(cut);
    EXPECT_THAT(cut.error(), ::testing::StartsWith("jdk/big: "));
    EXPECT_EQ(testing::read_file(target / "jdk" / "first"), "one");

    // A damaged header in the middle: the reader would skip the entry and go on; the runtime would lack it.
    std::string stored =
        testing::make_tar_gz({TarEntry::file("jdk/first", "one"), TarEntry::file("jdk/lib/damaged", "needed"),
                              TarEntry::file("jdk/release", "last")},
                             0);
    // Searching with the terminating NUL matches the header's name field exactly.
    std::size_t header = stored.find(std::string("jdk/lib/damaged\0", 16));
    ASSERT_NE(header, std::string::npos);
    // Swapping between '1' and '2' always changes the digit, so the stored checksum no longer
    // matches.
    stored[header + 150] = stored[header + 150] == '1' ? '2' : '1';  // a digit of the header checksum
    testing::write_file(home.path() / "damaged.tar.gz", stored);
    // target is emptied so this run starts from nothing.
    fs::remove_all(target);
    auto damaged = extract_jdk_archive(home.path() / "damaged.tar.gz", target);
    ASSERT_FALSE(damaged);
    EXPECT_THAT(damaged.error(), ::testing::StartsWith("Invalid Java archive damaged.tar.gz: "));
    // The damage fails the whole extraction instead of silently dropping the entry.
    EXPECT_THAT(damaged.error(), ::testing::HasSubstr("Damaged tar archive"));

    // A folder where a file should go.
    fs::create_directories(target / "jdk" / "taken" / "inner");
    // A non-empty folder in the place of a file is not removed, and the system's own text becomes
    // the error.
    auto blocked = extract({TarEntry::file("jdk/taken", "x")});
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), "Is a directory");
}

}  // namespace
}  // namespace vorn
