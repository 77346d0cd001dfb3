/*
 * Tests `analyze_crash`, which reads an instance's logs/latest.log and the newest file in
 * crash-reports. It picks a cause and a fix by an ordered table of signatures and keeps the last
 * non-blank log lines as a tail. Tests also cover how it chooses the report, replaces bytes that
 * are not UTF-8, and reads pipes and devices as empty files. The last two tests drive the
 * "get_crash_analysis" command through `CoreFixture`. There the session's access token and any
 * value after "--accessToken" are replaced with "[REDACTED]" in the log tail and in the cause.
 */
#include "minecraft/crash_analysis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "support/core_fixture.h"
#include "support/outside_file_fixtures.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::write_file;

class CrashAnalysisTest : public ::testing::Test {
protected:
    // `folder` is only a computed path, and nothing is created until `log` or `crash` writes a
    // file under it.
    CrashAnalysisTest() {
        dirs.root = home.data_root();
        dirs.instances = home.data_root() / "instances";
        folder = instance_dir(dirs, "Pack");
    }
    void log(const std::string& text) { write_file(folder / "logs" / "latest.log", text); }
    fs::path crash(const std::string& name, const std::string& text) {
        fs::path path = folder / "crash-reports" / name;
        write_file(path, text);
        return path;
    }
    testing::TempHome home;
    DataDirs dirs;
    fs::path folder;
};

// `log_path` is filled in even when the log is missing, while `crash_path` stays empty without a
// report.
TEST_F(CrashAnalysisTest, NothingThereYet) {
    CrashAnalysis a = analyze_crash(dirs, "Pack");
    EXPECT_FALSE(a.has_log);
    EXPECT_FALSE(a.has_crash);
    EXPECT_EQ(a.cause, "No game log found yet.");
    EXPECT_EQ(a.fix, "Launch the instance once to capture live logs and diagnostics.");
    EXPECT_EQ(a.log_path, (folder / "logs" / "latest.log").string());
    EXPECT_EQ(a.crash_path, "");
    EXPECT_TRUE(a.tail.empty());
}

TEST_F(CrashAnalysisTest, RulesInOrderOfTheTable) {
    struct Case {
        const char* crash;  // nullptr: no report
        const char* log;
        const char* cause;
    };
    // The first case has a signature in both files, and the report's UnsupportedClassVersionError
    // wins over the log's OutOfMemoryError. The fifth case shows that the Description line is
    // trimmed of leading spaces, a trailing no-break space (\xc2\xa0) and "\r". The sixth case
    // shows that a report without a Description, next to an empty log, still answers "No game log
    // found yet.".
    const Case cases[] = {
        {"java.lang.UnsupportedClassVersionError", "java.lang.OutOfMemoryError: Java heap space",
         "Java version is too old for this Minecraft version."},
        {nullptr, "Caused by: java.lang.OutOfMemoryError", "Minecraft ran out of allocated RAM."},
        {nullptr, "net.fabricmc.loader.impl.FormattedException: Incompatible mod set!",
         "Incompatible or missing mod dependency detected."},
        {"java.util.zip.ZipException: zip END header not found", "", "A mod .jar file in this instance is corrupted."},
        {"---- Minecraft Crash Report ----\n  Description: Rendering overlay \xc2\xa0\r\nTime: now", "fine",
         "Description: Rendering overlay"},
        {"no description here", "", "No game log found yet."},
        {nullptr, "[main/INFO]: all good", "No fatal crash signature detected in latest.log."},
        {nullptr, "outofmemoryerror", "No fatal crash signature detected in latest.log."},
    };
    // The folder is wiped before each case, so no file from an earlier case affects the next one.
    for (const auto& c : cases) {
        fs::remove_all(folder);
        if (c.crash) crash("crash-2025-01-01_10.00.00-client.txt", c.crash);
        log(c.log);
        CrashAnalysis a = analyze_crash(dirs, "Pack");
        EXPECT_EQ(a.cause, c.cause) << c.log;
        EXPECT_EQ(a.has_crash, c.crash != nullptr) << c.log;
        // An empty latest.log counts as no log.
        EXPECT_EQ(a.has_log, std::string(c.log) != "") << c.log;
    }
}

TEST_F(CrashAnalysisTest, NewestReportByModificationTimeOnlyCrashNames) {
    // The file whose name has the later date is given the older time. Picking `newer` then proves
    // that time decides, not name.
    auto older = crash("crash-2025-01-02_09.00.00-client.txt", "Description: later name");
    auto newer = crash("crash-2025-01-01_10.00.00-client.txt", "Description: earlier name");
    // These two have the newest times, but only names starting with lowercase "crash-" count as
    // reports.
    crash("Crash-2099.txt", "x");
    crash("old-crash-2099.txt", "x");
    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(older, now - std::chrono::hours(2));
    fs::last_write_time(newer, now - std::chrono::hours(1));
    fs::last_write_time(folder / "crash-reports" / "Crash-2099.txt", now);
    fs::last_write_time(folder / "crash-reports" / "old-crash-2099.txt", now);
    CrashAnalysis a = analyze_crash(dirs, "Pack");
    EXPECT_TRUE(a.has_crash);
    EXPECT_EQ(a.crash_path, newer.string());
    EXPECT_EQ(a.cause, "Description: earlier name");
    EXPECT_EQ(a.fix, "Inspect the full crash report and verify mod compatibility for this Minecraft version.");

    // A link counts with its own time, as the listing shows it, even when nothing is behind it.
    fs::create_symlink("gone.txt", folder / "crash-reports" / "crash-link.txt");
    a = analyze_crash(dirs, "Pack");
    EXPECT_TRUE(a.has_crash);
    EXPECT_EQ(a.crash_path, (folder / "crash-reports" / "crash-link.txt").string());
}

TEST_F(CrashAnalysisTest, TailKeepsLastTwentyNonBlankLinesAndBytesThatAreNotUtf8AreReplaced) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += (i % 3 == 0 ? std::string(" \xe3\x80\x80 \r\n") : "  line " + std::to_string(i) + "\r\n");
    log(text);
    CrashAnalysis a = analyze_crash(dirs, "Pack");
    ASSERT_EQ(a.tail.size(), 20u);
    EXPECT_EQ(a.tail.front(), "  line 1");
    EXPECT_EQ(a.tail.back(), "  line 29");

    // One stray byte (Latin-1 text in a mod's output) hides nothing from the rules.
    log("caf\xe9\njava.lang.OutOfMemoryError \xff\xfe\n");
    a = analyze_crash(dirs, "Pack");
    EXPECT_TRUE(a.has_log);
    EXPECT_THAT(a.tail, ElementsAre("caf\uFFFD", "java.lang.OutOfMemoryError \uFFFD\uFFFD"));
    EXPECT_EQ(a.cause, "Minecraft ran out of allocated RAM.");

    // The same in a report: its description is found, as hasCrash says there is one.
    fs::remove_all(folder / "logs");
    crash("crash-1.txt", "caf\xe9\n\tDescription: Rendering caf\xe9 overlay\n");
    a = analyze_crash(dirs, "Pack");
    EXPECT_FALSE(a.has_log);
    EXPECT_TRUE(a.has_crash);
    EXPECT_EQ(a.cause, "Description: Rendering caf\uFFFD overlay");
}

// A pipe or a link to an endless device in place of the log or a report reads as an empty file, at once.
TEST_F(CrashAnalysisTest, PipesAndDevicesReadAsEmpty) {
    const fs::path log_path = folder / "logs" / "latest.log";
    const fs::path report = folder / "crash-reports" / "crash-2025-01-01_10.00.00-client.txt";
    // The report is a FIFO on both passes. The log is a FIFO on the first pass and a link to a
    // zero device on the second. Either way the report counts with its path, and the log counts as
    // absent.
    for (bool log_is_pipe : {true, false}) {
        fs::remove_all(folder);
        std::vector<fs::path> fifos{report};
        testing::make_fifo(report);
        if (log_is_pipe) {
            testing::make_fifo(log_path);
            fifos.push_back(log_path);
        } else {
            testing::link_to_zero_device(log_path);
        }
        CrashAnalysis a;
        ASSERT_TRUE(testing::answers_within([&] { a = analyze_crash(dirs, "Pack"); }, fifos));
        EXPECT_FALSE(a.has_log);
        EXPECT_TRUE(a.has_crash);
        EXPECT_EQ(a.crash_path, report.string());
        EXPECT_EQ(a.cause, "No game log found yet.");
        EXPECT_TRUE(a.tail.empty());
    }

    // A log larger than what is read gives its last lines, also when the cut falls inside a character.
    fs::remove_all(folder);
    std::string big = "first line\n";
    // 17 << 20 = 17825792 bytes, divided by 3 gives 5941930 three-byte "€" characters, 17825790
    // bytes in all, so the point where reading starts can fall inside one of them.
    for (int i = 0; i < (17 << 20) / 3; ++i) big += "\xe2\x82\xac";
    log(big + "\nthe end\n");
    CrashAnalysis a = analyze_crash(dirs, "Pack");
    EXPECT_TRUE(a.has_log);
    ASSERT_FALSE(a.tail.empty());
    EXPECT_EQ(a.tail.back(), "the end");
}

// The session's access token, and any value after "--accessToken", never reach the page in the clear.
TEST(CrashAnalysisCommand, HidesAccessTokens) {
    testing::CoreFixture core;
    GameSession session;
    session.username = "Steve";
    session.access_token = "eyJsession.token-123456";
    session.is_microsoft = true;
    // The session's token is what the command redacts by value; the third log line's older token
    // is caught only because it follows "--accessToken".
    core.state().sessions.lock()->emplace("ms-1", session);
    const auto folder = instance_dir(core.state().dirs, core.state().instances.lock()->front().folder_name);
    write_file(folder / "logs" / "latest.log",
               "[main/INFO]: Launching with --username Steve --accessToken eyJsession.token-123456 --version 1\n"
               "[main/INFO]: token again eyJsession.token-123456\n"
               "[main/INFO]: an earlier run: --accessToken  eyJold.token-999 --userType msa\n");
    write_file(folder / "crash-reports" / "crash-1.txt", "Description: failed for eyJsession.token-123456\n");

    // The fixture's first instance has the id "vorn-default", the same instance whose folder
    // received the files above.
    auto reply = core.call("get_crash_analysis", R"({"instanceId":"vorn-default"})");
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(reply.body.find("eyJsession"), std::string::npos) << reply.body;
    EXPECT_EQ(reply.body.find("eyJold"), std::string::npos) << reply.body;
    // The direct call with the token list shows the exact redacted text. The two spaces after
    // "--accessToken" are kept.
    auto a = analyze_crash(core.state().dirs, core.state().instances.lock()->front().folder_name,
                           {"eyJsession.token-123456"});
    EXPECT_THAT(a.tail, ElementsAre("[main/INFO]: Launching with --username Steve --accessToken [REDACTED] --version 1",
                                    "[main/INFO]: token again [REDACTED]",
                                    "[main/INFO]: an earlier run: --accessToken  [REDACTED] --userType msa"));
    EXPECT_EQ(a.cause, "Description: failed for [REDACTED]");
}

TEST(CrashAnalysisCommand, AnswersTheRecordOrInstanceNotFound) {
    testing::CoreFixture core;
    auto reply = core.call("get_crash_analysis", R"({"instanceId":"nope"})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "Instance not found");
    reply = core.call("get_crash_analysis", R"({"instanceId":"vorn-default"})");
    ASSERT_TRUE(reply.ok) << reply.body;
    // The record's first keys are "hasLog", "hasCrash" and "cause", in that order.
    EXPECT_THAT(reply.body, ::testing::StartsWith(R"({"hasLog":false,"hasCrash":false,"cause":"No game log found yet.")"));
}

}  // namespace
}  // namespace vorn
