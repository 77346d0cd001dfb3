// Finding runtimes, asking them for their version and choosing one for a game version.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "java/java_probe.h"
#include "java/java_runtimes.h"
#include "lib/data_dirs.h"
#include "platform/java_places.h"
#include "platform/process.h"
#include "support/eventually.h"
#include "support/fake_java.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::java_banner;
using testing::make_fake_runtime;
using testing::write_fake_java;

// Each case pairs stderr and stdout with the expected probe. The major comes from the first quoted
// text in the combined output. The description is the first line, trimmed of surrounding blanks
// and the carriage return, even when that line is a "Picked up" notice. Quoted text that is empty,
// unterminated, non-numeric, a lone "1" or too large for a major gives no probe.
TEST(JavaProbe, ReadsTheMajorFromTheFirstQuotedText) {
    struct Case {
        std::string err, out;
        std::optional<JavaProbe> expected;
    };
    // A leading "1." moves the major to the next part: "1.8.0_392" reads 1, skips it, and yields
    // 8. "25-ea" stops at the dash and yields 25, and "+11.0.1" accepts the plus sign and yields
    // 11.
    const Case cases[] = {
        {java_banner("21.0.2"), "", JavaProbe{21, "openjdk version \"21.0.2\" 2024-01-16"}},
        {"java version \"1.8.0_392\"\nJava(TM) SE Runtime Environment", "", JavaProbe{8, "java version \"1.8.0_392\""}},
        {"openjdk version \"25-ea\" 2025-09-16", "", JavaProbe{25, "openjdk version \"25-ea\" 2025-09-16"}},
        {"  openjdk version \"17\"\r\n", "", JavaProbe{17, "openjdk version \"17\""}},
        {"Picked up JAVA_TOOL_OPTIONS: -Xmx1g\n" + java_banner("21.0.2"), "",
         JavaProbe{21, "Picked up JAVA_TOOL_OPTIONS: -Xmx1g"}},
        // Only standard output: the first line is the empty one before it.
        {"", java_banner("17.0.9"), JavaProbe{17, ""}},
        {"version \"+11.0.1\"", "", JavaProbe{11, "version \"+11.0.1\""}},
        {"openjdk version \"1\"", "", std::nullopt},
        {"openjdk version \"\"", "", std::nullopt},
        {"openjdk version 21.0.2", "", std::nullopt},
        {"openjdk version \"21.0.2", "", std::nullopt},
        {"openjdk version \"1.x\"", "", std::nullopt},
        {"openjdk version \"4294967296\"", "", std::nullopt},
        {"openjdk version \"v21\"", "", std::nullopt},
    };
    // Streaming both inputs with a separator names the failing case in the report.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_java_version_output(c.err, c.out), c.expected) << c.err << "|" << c.out;
    }
}

// The probe starts the fake executable through a real POSIX process starter. Its result depends on
// what that script writes to each stream.
TEST(JavaProbe, RunsTheExecutableWithVersionAndReadsBothStreams) {
    testing::TempHome temp;
    PosixProcessStarter starter;
    auto java = temp.path() / "jdk" / "bin" / "java";
    // Standard error comes first, whatever the runtime printed first.
    write_fake_java(java, "Picked up _JAVA_OPTIONS: -Dx=1", "openjdk version \"21.0.2\"");
    // The fake writes the notice to stderr and the banner to stdout. The notice still becomes the
    // description because stderr is read ahead of stdout.
    EXPECT_EQ(probe_java(starter, java), (JavaProbe{21, "Picked up _JAVA_OPTIONS: -Dx=1"}));

    // A lot of output on both streams must not stall the probe.
    std::string big(300'000, 'x');
    // The long first line on stderr holds no quote, so the banner on a later line is reached only
    // if both pipes are drained to the end.
    write_fake_java(java, big + "\n" + java_banner("17.0.2"), big);
    // `value_or` turns a failed probe into a default probe, so the test reports a wrong major
    // instead of dereferencing an empty optional.
    EXPECT_EQ(probe_java(starter, java).value_or(JavaProbe{}).major, 17u);

    // A path that does not exist yields no probe rather than an error.
    EXPECT_EQ(probe_java(starter, temp.path() / "missing" / "java"), std::nullopt);
    testing::write_file(temp.path() / "plain" / "java", "not executable");
    // A file without execute permission cannot be started, so it also yields no probe.
    EXPECT_EQ(probe_java(starter, temp.path() / "plain" / "java"), std::nullopt);
}

// A pid counts as gone when `/proc` has no entry for it or its state is 'Z'. A zombie has exited
// and only waits for its parent to reap it.
bool process_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string line;
    std::getline(stat, line);
    // The command name in `stat` sits in parentheses and may itself contain ')', so the last one
    // is searched for. In "42 (sleep) Z 1", the ')' is at index 9 and the state is at index 11.
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A 300 ms limit makes the probe give up on a script that never prints a banner. The test then
// checks that the background child the script left behind was killed too.
TEST(JavaProbe, AHungRuntimeIsKilledWithItsChildrenAndDropped) {
    testing::TempHome temp;
    PosixProcessStarter starter;
    auto java = temp.path() / "bin" / "java";
    auto pid_file = temp.path() / "child.pid";
    // A wrapper whose own child keeps the pipes open after the wrapper is gone.
    testing::write_file(java, "#!/bin/sh\nsleep 300 &\necho $! > '" + pid_file.string() + "'\nexec sleep 300\n");
    // `owner_all` includes execute, so the script can be started directly.
    fs::permissions(java, fs::perms::owner_all);
    EXPECT_EQ(probe_java(starter, java, std::chrono::milliseconds(300)), std::nullopt);

    // The pid file is complete here because the script writes it before the `exec` that the probe
    // waited on.
    pid_t child = std::stoi(testing::read_file(pid_file));
    // Killing may take effect after the probe returns, so the check polls instead of testing once.
    EXPECT_TRUE(testing::eventually([&] { return process_gone(child); }));
}

TEST(JavaRuntimes, RequiredMajor) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"1.21.11", 21}, {"1.21", 21},   {"1.20.6", 21},  {"1.20.5", 21}, {"1.20.5-pre1", 21}, {"1.20.4", 17},
        {"1.20", 17},    {"1.17.1", 17}, {"1.16.5", 8},   {"1.8.9", 8},   {"26.1", 25},        {"27.0", 25},
        {"28.1", 8},     {"1.2", 8},     {"b1", 8},       {"", 8},        {"25w14a", 8},       {"26.", 25},
    };
    for (const auto& [version, major] : cases) EXPECT_EQ(required_java_major(version), major) << version;
}

// Entries are split on ':'. Empty entries, "." and names not starting with '/' are dropped, and
// order is kept.
TEST(JavaRuntimes, SearchPathLeavesOutEmptyAndRelativeFolders) {
    EXPECT_THAT(absolute_path_dirs("/usr/bin::./x:bin:/opt/b:"), ::testing::ElementsAre("/usr/bin", "/opt/b"));
    EXPECT_THAT(absolute_path_dirs(""), ::testing::IsEmpty());
}

TEST(JavaRuntimes, RealPlacesComeFromTheEnvironment) {
    KnownFolders folders;
    folders.roaming_app_data = "/home/p";
    // The lookup callback stands in for `getenv` and returns `nullptr` for every name it does not
    // know.
    auto places = JavaSearchPlaces::from_environment(folders, "/home/p/.local/share", [](const char* name) -> const char* {
        if (std::string_view(name) == "JAVA_HOME") return "/opt/jdk-21 ";
        if (std::string_view(name) == "PATH") return "/usr/local/bin:.:/usr/bin";
        return nullptr;
    });
    // JAVA_HOME is taken as given, trailing blank included.
    EXPECT_EQ(places.java_home, "/opt/jdk-21 ");
    // Four system roots come first, followed by three folders under the data directory passed in.
    EXPECT_THAT(places.vendor_roots,
                ::testing::ElementsAre("/usr/lib/jvm", "/usr/java", "/opt/java", "/opt/jdk",
                                       "/home/p/.local/share/Programs/Eclipse Adoptium",
                                       "/home/p/.local/share/Programs/Microsoft", "/home/p/.local/share/Kesmir/runtimes"));
    // The game runtime folder is built from the roaming app-data folder, not from the data
    // directory.
    EXPECT_EQ(places.game_runtime, fs::path("/home/p/.minecraft/runtime"));
    // The relative "." entry from PATH is dropped.
    EXPECT_THAT(places.path_dirs, ::testing::ElementsAre("/usr/local/bin", "/usr/bin"));

    // A JAVA_HOME containing a 0xff byte is rejected, leaving `java_home` empty.
    auto bad = JavaSearchPlaces::from_environment(folders, "/d", [](const char* name) -> const char* {
        return std::string_view(name) == "JAVA_HOME" ? "/opt/\xff" : nullptr;
    });
    EXPECT_EQ(bad.java_home, std::nullopt);
}

// The fixture creates an empty managed runtimes folder under a temporary home and leaves every
// search place empty. Each test fills in only the places it needs before calling `detect`.
class JavaDetection : public ::testing::Test {
  protected:
    JavaDetection() {
        dirs.root = temp.path() / "data" / "Vorn";
        dirs.runtimes = dirs.root / "runtimes";
        fs::create_directories(dirs.runtimes);
    }
    std::vector<JavaRuntimeInfo> detect() { return detect_java_runtimes(dirs, places, starter); }

    testing::TempHome temp;
    DataDirs dirs;
    JavaSearchPlaces places;
    PosixProcessStarter starter;
};

// Each place is searched to its own depth. Managed runtimes are searched to five levels. Vendor
// roots are searched to runtime folders one or two levels down. The game runtime folder is
// searched to six levels. Missing roots, symlinked folders, files without a version, empty PATH
// folders and repeated PATH entries add nothing.
TEST_F(JavaDetection, EachPlaceWithItsDepthInOrderOnce) {
    auto managed21 = make_fake_runtime(dirs.runtimes / "jdk-21" / "jdk-21.0.2+13", "21.0.2");
    auto managed17 = dirs.runtimes / "a" / "b" / "c" / "d" / "JAVA";  // five levels down, any case
    write_fake_java(managed17, java_banner("17.0.1"));
    write_fake_java(dirs.runtimes / "a" / "b" / "c" / "d" / "e" / "java", java_banner("22"));  // six: too deep
    // JAVA_HOME names the folder of the managed 21 runtime. Its `java` is reached twice but listed
    // once, still marked managed.
    places.java_home = (dirs.runtimes / "jdk-21" / "jdk-21.0.2+13").string();                 // the same file again

    auto vendor = temp.path() / "jvm";
    auto vendor17 = make_fake_runtime(vendor / "jdk-17", "17.0.8");
    auto vendor11 = make_fake_runtime(vendor / "corretto" / "jdk-11", "11.0.20");
    make_fake_runtime(vendor / "x" / "y" / "jdk-16", "16");  // three levels: not looked at
    fs::create_directory_symlink(vendor / "jdk-17", vendor / "default-java");  // a link is no runtime folder
    write_fake_java(vendor / "broken" / "bin" / "java", "no version here");
    places.vendor_roots = {temp.path() / "missing", vendor};

    auto game = temp.path() / "home" / ".minecraft" / "runtime";
    auto game8 = game / "1" / "2" / "3" / "4" / "5" / "java";  // six levels
    write_fake_java(game8, java_banner("1.8.0_392"));
    write_fake_java(game / "1" / "2" / "3" / "4" / "5" / "6" / "java", java_banner("9"));
    places.game_runtime = game;

    auto on_path = make_fake_runtime(temp.path() / "jdk25", "25.0.1");
    places.path_dirs = {temp.path() / "empty", on_path.parent_path(), on_path.parent_path()};

    // Every expected entry carries the banner's first line and whether it came from the managed
    // folder.
    auto runtimes = detect();
    std::vector<JavaRuntimeInfo> expected = {
        {on_path.string(), 25, "openjdk version \"25.0.1\" 2024-01-16", false},
        {managed21.string(), 21, "openjdk version \"21.0.2\" 2024-01-16", true},
        {managed17.string(), 17, "openjdk version \"17.0.1\" 2024-01-16", true},
        {vendor17.string(), 17, "openjdk version \"17.0.8\" 2024-01-16", false},
        {vendor11.string(), 11, "openjdk version \"11.0.20\" 2024-01-16", false},
        {game8.string(), 8, "openjdk version \"1.8.0_392\" 2024-01-16", false},
    };
    EXPECT_EQ(runtimes, expected);
}

// `add_java_candidate` skips paths that do not exist and directories. It keys entries without
// regard to letter case, and the first entry for a key wins. Later adds neither replace its path
// nor clear its managed flag.
TEST_F(JavaDetection, KeysIgnoreLetterCaseAndFoldersAreNoCandidates) {
    auto java = make_fake_runtime(temp.path() / "Jdk", "21");
    auto other = make_fake_runtime(temp.path() / "JDK", "17");  // another file, the same key
    fs::create_directories(temp.path() / "dir" / "java");      // a folder named java
    JavaCandidates candidates;
    add_java_candidate(candidates, temp.path() / "missing" / "java", false);
    add_java_candidate(candidates, temp.path() / "dir" / "java", false);
    add_java_candidate(candidates, java, true);
    add_java_candidate(candidates, other, false);
    add_java_candidate(candidates, java, false);
    ASSERT_EQ(candidates.list.size(), 1u);
    EXPECT_EQ(candidates.list[0].path, java);
    EXPECT_TRUE(candidates.list[0].managed);
    // With no search places and an empty managed folder, detection finds nothing.
    EXPECT_TRUE(detect_java_runtimes(dirs, JavaSearchPlaces{}, starter).empty());
}

// Debian's layout: /usr/bin/java leads through the alternatives link to the JDK's own bin/java, and
// /bin is a link to /usr/bin, so PATH names the one runtime twice more.
TEST_F(JavaDetection, PathsThatLeadToOneFileAreOneRuntime) {
    // The tree rebuilds the layout described above under the temporary home, so no system file is
    // touched.
    auto root = temp.path() / "sys";
    auto jdk = make_fake_runtime(root / "usr" / "lib" / "jvm" / "java-17", "17.0.15");
    fs::create_directories(root / "etc" / "alternatives");
    fs::create_directories(root / "usr" / "bin");
    fs::create_symlink(jdk, root / "etc" / "alternatives" / "java");
    fs::create_symlink(root / "etc" / "alternatives" / "java", root / "usr" / "bin" / "java");
    // The relative target "usr/bin" resolves from the folder holding the link.
    fs::create_directory_symlink("usr/bin", root / "bin");
    // A hard link is one more path to the same file. Detection treats it as that file, not as a
    // second runtime.
    fs::create_hard_link(jdk, root / "hard-java");
    places.vendor_roots = {root / "usr" / "lib" / "jvm"};
    places.path_dirs = {root / "usr" / "bin", root / "bin"};

    auto runtimes = detect();
    ASSERT_EQ(runtimes.size(), 1u);
    // The runtime keeps the JDK's own path, not any of the link names PATH used to reach it.
    EXPECT_EQ(runtimes[0].path, jdk.string());  // the first place that found it
    EXPECT_FALSE(runtimes[0].managed);

    // The same file under a path of its own, as a later candidate and as an earlier one.
    JavaCandidates candidates;
    // Identity goes by the underlying file. The first path added stays, even though it is a link,
    // and keeps its managed flag.
    add_java_candidate(candidates, root / "bin" / "java", true);
    add_java_candidate(candidates, root / "hard-java", false);
    add_java_candidate(candidates, jdk, false);
    ASSERT_EQ(candidates.list.size(), 1u);
    EXPECT_EQ(candidates.list[0].path, root / "bin" / "java");
    EXPECT_TRUE(candidates.list[0].managed);
}

// The walk holds one descriptor at a time: with a single one free it still finds every "java" at any depth.
TEST_F(JavaDetection, OneFreeDescriptorIsEnoughForTheWalk) {
    std::vector<fs::path> expected;
    // Every case variant of "java" is matched, so all eight files are expected.
    for (const char* name : {"java", "JAVA", "Java", "jAVA", "jaVa", "javA", "JaVa", "jAvA"}) {
        expected.push_back(dirs.runtimes / name);
        write_fake_java(expected.back(), java_banner("17"));
    }
    expected.push_back(dirs.runtimes / "sub" / "deeper" / "java");
    write_fake_java(expected.back(), java_banner("21"));

    // Exactly one more descriptor may be opened.
    int lowest_free = ::dup(0);
    ASSERT_GE(lowest_free, 0);
    ::close(lowest_free);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // A limit one above that number allows opening only that single descriptor. For example, if
    // `dup` returned 5, the limit is 6 and only descriptor 5 can be opened.
    tight.rlim_cur = static_cast<rlim_t>(lowest_free) + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    auto found = find_java_files(dirs.runtimes, 5);
    // The old limit is restored before checking, so the test framework can open files again even
    // if the walk came back short.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    // The walk's order is not fixed, so only the set of paths is compared.
    EXPECT_THAT(found, ::testing::UnorderedElementsAreArray(expected));
}

// Selection tests see two vendor runtimes, 17 and 25, plus whatever a test adds to the managed
// folder.
class JavaSelection : public JavaDetection {
  protected:
    JavaSelection() {
        auto vendor = temp.path() / "jvm";
        make_fake_runtime(vendor / "jdk-17", "17.0.8");
        make_fake_runtime(vendor / "jdk-25", "25.0.1");
        places.vendor_roots = {vendor};
    }
    // An empty explicit path means the choice rests on detection alone.
    Result<JavaRuntimeInfo> resolve(std::string_view version, std::string_view explicit_path = "") {
        return resolve_java_for_launch(dirs, places, starter, version, explicit_path);
    }
};

TEST_F(JavaSelection, ExactMajorElseTheNewestElseTheMessage) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"1.21.11", 25}, {"1.20.4", 17}, {"1.18.2", 17}, {"26.1", 25}};
    for (const auto& [version, major] : cases) {
        auto chosen = resolve(version);
        ASSERT_TRUE(chosen) << version << ": " << chosen.error();
        EXPECT_EQ(chosen->major, major) << version;
    }
    // 1.16.5 needs 8, and neither 25 nor 17 stands in for it. The error lists the majors found,
    // newest first.
    auto old = resolve("1.16.5");
    ASSERT_FALSE(old);
    EXPECT_EQ(old.error(), "Java 8 is required for Minecraft 1.16.5, but only Java 25, 17 was found.");

    // With no vendor roots left, nothing is found, and the message offers the required major for
    // install.
    places.vendor_roots.clear();
    auto none = resolve("1.21.11");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(),
              "No Java 21 runtime found. Click 'Install Java 21' in Settings \u2192 Java & Game (or let Vorn "
              "install it automatically).");
}

// The managed 17.0.9 beats the vendor's 17.0.8 because both have major 17.
TEST_F(JavaSelection, AManagedRuntimeWinsAmongEquals) {
    auto managed = make_fake_runtime(dirs.runtimes / "jdk-17" / "jdk-17.0.9", "17.0.9");
    auto chosen = resolve("1.20.1");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (JavaRuntimeInfo{managed.string(), 17, "openjdk version \"17.0.9\" 2024-01-16", true}));
}

TEST_F(JavaSelection, AnExplicitPathIsUsedWhenItProbes) {
    auto java8 = make_fake_runtime(temp.path() / "jre8", "1.8.0_392");
    // The explicit path is trimmed and used as it probes, even though 8 is not the 21 that 1.21.11
    // needs.
    auto chosen = resolve("1.21.11", "  " + java8.string() + "\n");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (JavaRuntimeInfo{java8.string(), 8, "openjdk version \"1.8.0_392\" 2024-01-16", false}));

    // An explicit path that does not probe is ignored, and normal selection picks 25.
    auto fallback = resolve("1.21.11", (temp.path() / "nowhere" / "java").string());
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->major, 25u);
}

// The game starts in the instance folder, so an instance's own Java path is made absolute before the
// probe (a relative one from the launcher's working folder, a bare name through PATH), and the runtime
// carries that one path.
TEST_F(JavaSelection, AnExplicitPathIsResolvedOnceForTheProbeAndTheStart) {
    auto java11 = make_fake_runtime(temp.path() / "jdk11", "11.0.2");
    auto on_path = make_fake_runtime(temp.path() / "tools", "17.0.1");
    // The destructor puts back the working folder and PATH, even when an ASSERT returns early.
    struct Restore {
        fs::path cwd = fs::current_path();
        // `getenv` may return null, which is stored as an empty PATH.
        std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ~Restore() {
            fs::current_path(cwd);
            ::setenv("PATH", path.c_str(), 1);
        }
    } restore;
    fs::current_path(temp.path());
    ::setenv("PATH", ("tools/bin:" + restore.path).c_str(), 1);  // a relative folder on PATH too

    // A relative path resolves against the working folder at this call.
    EXPECT_EQ(explicit_java_executable("jdk11/bin/java"), java11);
    EXPECT_EQ(explicit_java_executable(java11.native()), java11);
    // A bare name is looked up through PATH, including the relative "tools/bin" entry.
    EXPECT_EQ(explicit_java_executable("java"), on_path);
    EXPECT_EQ(explicit_java_executable("no-such-java-here"), std::nullopt);
    EXPECT_EQ(explicit_java_executable(""), std::nullopt);
    // A record stored with a NUL in its Java path never runs the file named by the part before it.
    EXPECT_EQ(explicit_java_executable(java11.native() + std::string(1, '\0') + "x"), std::nullopt);

    // Blanks are trimmed, the relative path is made absolute, and the runtime carries that
    // absolute path.
    auto chosen = resolve("1.21.11", " jdk11/bin/java ");
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(*chosen, (JavaRuntimeInfo{java11.string(), 11, "openjdk version \"11.0.2\" 2024-01-16", false}));
}

}  // namespace
}  // namespace vorn
