// The Java commands through the harness: the real start-up finds this machine's runtimes too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "java/java_runtimes.h"
#include "net/digest.h"
#include "support/eventually.h"
#include "support/fake_jdk.h"
#include "support/fake_services.h"
#include "support/harness_process.h"
#include "support/live_harness.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

using test::FakeResponse;

// Drives the Java runtime commands through the real harness executable, with the Adoptium endpoint
// answered by a loopback FakeServices that serves a generated JDK archive together with its
// SHA-256. The first test installs Java 21 and follows its java-install-progress events. It then
// lists the runtimes with JAVA_HOME pointing at the installed home, and expects that runtime
// exactly once, marked managed, next to at least one unmanaged runtime of the build machine. The
// second test kills a live harness while it unpacks a large archive. It then checks that no java
// file was left in the target, that a later listing ignores the leftovers, and that the next
// install downloads again and leaves only the finished jdk-21 folder.
TEST(JavaHarness, InstallWithEventsThenListIt) {
    testing::TempHome home;
    test::FakeServices fake;
    std::string archive = testing::fake_jdk_tar_gz("jdk-21.0.2+13/", "21.0.2");
    // The asset listing carries the SHA-256 of exactly these archive bytes, so the harness's
    // checksum comparison passes for this download.
    fake.on("GET", testing::adoptium_assets_path(21),
            FakeResponse::json(testing::adoptium_assets_json(digest_hex(DigestKind::Sha256, archive))));
    fake.on("GET", testing::adoptium_binary_path(21), FakeResponse::bytes(archive));
    auto env = home.env();
    env.emplace_back("VORN_ADOPTIUM_URL", fake.url());
    // NO_PROXY covers every loopback spelling, so requests to the fake are not sent to a proxy
    // that the machine's environment may set.
    env.emplace_back("NO_PROXY", "127.0.0.1,localhost,::1");

    auto install = test::run_harness(VORN_BUILD_DIR "/vorn-harness",
                                     {R"({"id":1,"cmd":"install_java_runtime","args":{"major":21}})",
                                      R"({"id":2,"cmd":"install_java_runtime","args":{"major":"21"}})"},
                                     env);
    ASSERT_EQ(install.exit_code, 0) << install.errors;
    auto java = (home.data_root() / "runtimes" / "jdk-21" / "jdk-21.0.2+13" / "bin" / "java").string();
    auto answer = install.answer(1);
    ASSERT_EQ(answer["ok"], true) << install.answer_text(1);
    EXPECT_EQ(answer["value"]["path"], java);
    // Both requests run in one process: the number 21 installs, while the string "21" is refused.
    EXPECT_EQ(install.answer(2)["ok"], false);

    auto events = install.events("java-install-progress");
    // Only the first payload (progress 5) and the last (progress 100) are pinned. They are
    // compared as dumped text, so key order counts too, and nlohmann::json keeps keys sorted.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front()["payload"].dump(),
              R"({"detail":"Downloading Adoptium Temurin Java 21...","major":21,"progress":5})");
    EXPECT_EQ(events.back()["payload"].dump(), R"({"detail":"Java 21 ready","major":21,"progress":100})");

    // JAVA_HOME names the same runtime: it is listed once, as the launcher's own.
    env.emplace_back("JAVA_HOME", (home.data_root() / "runtimes" / "jdk-21" / "jdk-21.0.2+13").string());
    auto list = test::run_harness(VORN_BUILD_DIR "/vorn-harness", {R"({"id":3,"cmd":"list_java_runtimes"})"}, env);
    ASSERT_EQ(list.exit_code, 0) << list.errors;
    auto runtimes = list.answer(3)["value"];
    ASSERT_TRUE(runtimes.is_array()) << list.answer_text(3);
    int ours = 0;
    bool machine = false;
    for (const auto& runtime : runtimes) {
        if (runtime["path"] == java) {
            ++ours;
            EXPECT_EQ(runtime["managed"], true);
            EXPECT_EQ(runtime["major"], 21);
        } else {
            // Any other listed runtime that is not managed counts as one found on the machine
            // itself.
            machine = machine || runtime["managed"] == false;
        }
    }
    EXPECT_EQ(ours, 1);
    // The build machine has a JDK (the launch tests compile with it): PATH or /usr/lib/jvm finds it.
    EXPECT_TRUE(machine) << list.answer_text(3);
}

// A launcher killed while it unpacks a JDK leaves no runtime that looks complete: the next start lists
// nothing of it, and the next install downloads again and clears what was left.
TEST(JavaHarness, AnInstallKilledWhileUnpackingIsNeverTakenForARuntime) {
    namespace fs = std::filesystem;
    testing::TempHome home;
    test::FakeServices fake;
    // bin/java comes early; thousands of small files after it keep the unpacking busy for a while.
    auto entries = testing::fake_jdk_entries("jdk-21.0.2+13/", "21.0.2");
    entries.push_back(testing::TarEntry::dir("jdk-21.0.2+13/lib/classes/"));
    // The 20000 class files come after bin/java in the archive, which gives the polling below time
    // to see a java file and kill the harness before the unpacking ends.
    for (int i = 0; i < 20000; ++i) {
        entries.push_back(testing::TarEntry::file("jdk-21.0.2+13/lib/classes/c" + std::to_string(i) + ".class",
                                                  "class " + std::to_string(i)));
    }
    std::string archive = testing::make_tar_gz(entries);
    const std::string binary = testing::adoptium_binary_path(21);
    fake.on("GET", testing::adoptium_assets_path(21),
            FakeResponse::json(testing::adoptium_assets_json(digest_hex(DigestKind::Sha256, archive))));
    fake.on("GET", binary, FakeResponse::bytes(archive));
    // TMPDIR is pointed at a folder inside the test's home, and that folder must exist before the
    // harness starts.
    fs::create_directories(home.path() / "tmp");
    auto env = home.env();
    env.emplace_back("VORN_ADOPTIUM_URL", fake.url());
    env.emplace_back("NO_PROXY", "127.0.0.1,localhost,::1");
    env.emplace_back("TMPDIR", (home.path() / "tmp").string());
    const fs::path runtimes = home.data_root() / "runtimes";

    {
        test::LiveHarness harness(VORN_BUILD_DIR "/vorn-harness", env);
        harness.send(R"({"id":1,"cmd":"install_java_runtime","args":{"major":21}})");
        // eventually polls until find_java_files reports something anywhere under runtimes; the
        // kill then lands while the install is still in progress.
        ASSERT_TRUE(testing::eventually([&] { return !find_java_files(runtimes, 6).empty(); }));
        harness.kill();
    }
    // Nothing java-like is found inside the target jdk-21 folder itself, so the partial unpack
    // never reached it.
    EXPECT_TRUE(find_java_files(runtimes / "jdk-21", 6).empty());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(runtimes)) left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 2u);  // the (empty) target and the work folder the kill interrupted
    // directory_iterator has no fixed order, so either entry may be the work folder whose name
    // starts with ".jdk-21.".
    EXPECT_TRUE(left[0].starts_with(".jdk-21.") || left[1].starts_with(".jdk-21.")) << left[0] << " " << left[1];

    auto list = test::run_harness(VORN_BUILD_DIR "/vorn-harness", {R"({"id":2,"cmd":"list_java_runtimes"})"}, env);
    ASSERT_EQ(list.exit_code, 0) << list.errors;
    ASSERT_TRUE(list.answer(2)["value"].is_array()) << list.answer_text(2);
    // No listed runtime may lie under the runtimes folder, so neither the empty target nor the
    // interrupted work folder is taken for a runtime.
    for (const auto& runtime : list.answer(2)["value"]) {
        EXPECT_FALSE(runtime["path"].get<std::string>().starts_with(runtimes.string())) << runtime.dump();
    }

    auto next = test::run_harness(VORN_BUILD_DIR "/vorn-harness",
                                  {R"({"id":3,"cmd":"install_java_runtime","args":{"major":21}})"}, env);
    ASSERT_EQ(next.exit_code, 0) << next.errors;
    auto installed = next.answer(3);
    ASSERT_EQ(installed["ok"], true) << next.answer_text(3);
    EXPECT_EQ(installed["value"]["path"], (runtimes / "jdk-21" / "jdk-21.0.2+13" / "bin" / "java").string());
    // Exactly two binary downloads happen, the killed one and this one, so nothing from the
    // leftovers was reused.
    EXPECT_EQ(fake.count(binary), 2u);
    // After the new install only jdk-21 remains under runtimes, so the interrupted work folder has
    // been cleared.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(runtimes), fs::directory_iterator()),
              std::vector<fs::path>{runtimes / "jdk-21"});
}

}  // namespace
}  // namespace vorn
