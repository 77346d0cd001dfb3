/*
 * Tests how launch arguments are built from a LaunchContext: heap sizes from the instance's RAM,
 * JVM preset flags, resolution splitting, one-pass placeholder substitution, and the full argument
 * list. That list comes from the version document, an optional loader profile and a quick-play
 * server. Each test copies base_context and changes only the fields it checks, so the expected
 * lists below follow from those defaults.
 */
#include "minecraft/launch_arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorn {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Defaults shared by all tests: 4096 MB, the "default" preset, Java 21, an empty version document
// and two class path entries. The game and instance folders differ, so a test can tell which one a
// placeholder used. The session's last field false gives user type "mojang" in PlainGameInOrder,
// while true gives "msa" in the loader test.
LaunchContext base_context() {
    LaunchContext c;
    c.instance.id = "inst-1";
    c.instance.name = "Test";
    c.instance.mc_version = "1.21.11";
    c.instance.ram_mb = 4096;
    c.instance.jvm_preset = "default";
    c.instance.resolution = "1920x1080";
    c.session = GameSession{"Steve", "uuid-1", "0", {}, false};
    c.java = JavaRuntimeInfo{"/jdk/bin/java", 21, "21.0.1", false};
    c.version_document = json::object();
    c.class_path = {"/g/libraries/a.jar", "/g/versions/1.21.11/1.21.11.jar"};
    c.asset_index_id = "29";
    c.version_type = "release";
    c.client_id = "client-1";
    c.game_dir = "/g";
    c.instance_dir = "/i/Test";
    return c;
}

TEST(LaunchArguments, HeapPresetsAndResolution) {
    // The cases pin the pair: 512 is raised to 1024 for both values, 4096 gives 4096 max with 2048
    // start, and 65536 is capped at 32768.
    EXPECT_EQ(heap_sizes(512), std::make_pair(1024u, 1024u));
    EXPECT_EQ(heap_sizes(4096), std::make_pair(4096u, 2048u));
    EXPECT_EQ(heap_sizes(65536), std::make_pair(32768u, 2048u));

    // Preset names match exactly ("Velgar" and "" give nothing), and zgc adds ZGenerational for
    // Java 21 but not for 17.
    EXPECT_EQ(jvm_preset_flags("velgar", 21).size(), 9u);
    EXPECT_THAT(jvm_preset_flags("zgc", 17), ElementsAre("-XX:+UseZGC"));
    EXPECT_THAT(jvm_preset_flags("zgc", 21), ElementsAre("-XX:+UseZGC", "-XX:+ZGenerational"));
    EXPECT_THAT(jvm_preset_flags("low", 8), ElementsAre("-XX:+UseSerialGC", "-XX:MaxGCPauseMillis=200"));
    EXPECT_TRUE(jvm_preset_flags("Velgar", 21).empty());
    EXPECT_TRUE(jvm_preset_flags("", 21).empty());

    // The split is at the first lowercase 'x'. Without one, the whole text is the width and the
    // height falls back to "1080", so "800X600" stays whole. "1x2x3" keeps only its first two
    // parts.
    EXPECT_EQ(split_resolution("1920x1080"), std::make_pair(std::string("1920"), std::string("1080")));
    EXPECT_EQ(split_resolution("1280"), std::make_pair(std::string("1280"), std::string("1080")));
    EXPECT_EQ(split_resolution("1920x"), std::make_pair(std::string("1920"), std::string("")));
    EXPECT_EQ(split_resolution("1x2x3"), std::make_pair(std::string("1"), std::string("2")));
    EXPECT_EQ(split_resolution("800X600"), std::make_pair(std::string("800X600"), std::string("1080")));
}

TEST(LaunchArguments, SubstitutesKnownPlaceholdersOnce) {
    // The name's value is itself a placeholder, so a second pass would put the token into the name
    // argument.
    PlaceholderMap map{{"auth_player_name", "${auth_access_token}"}, {"auth_access_token", "secret"}, {"a", "1"}};
    EXPECT_EQ(substitute_placeholders("--name ${auth_player_name}", map), "--name ${auth_access_token}");
    // Unknown names and an unclosed "${a" are left as written; repeated known ones are each
    // replaced.
    EXPECT_EQ(substitute_placeholders("${a}${a}-${unknown}-${a", map), "11-${unknown}-${a");
    EXPECT_EQ(substitute_placeholders("$${a}}", map), "$1}");
}

// With no loader profile, the document's own "jvm" list is left out. "${game_directory}" takes
// instance_dir ("/i/Test"), not game_dir. A rule on has_custom_resolution drops its value, the
// windows-only value is dropped, and the bare numbers 5 and 7 are skipped.
TEST(LaunchArguments, PlainGameInOrder) {
    LaunchContext c = base_context();
    c.version_document = json::parse(R"({
        "mainClass": "net.minecraft.client.main.Main",
        "arguments": {
            "game": ["--username", "${auth_player_name}", "--gameDir", "${game_directory}",
                     {"rules":[{"action":"allow","features":{"has_custom_resolution":true}}],
                      "value":["--width","${resolution_width}"]},
                     {"rules":[{"action":"allow","os":{"name":"linux"}}], "value":"--linux"},
                     {"rules":[{"action":"allow","os":{"name":"windows"}}], "value":"--windows"},
                     {"value":["--userType","${user_type}", 5]}, 7, "${clientid}"],
            "jvm": ["-Dignored=${natives_directory}"]
        }})");
    auto args = build_launch_arguments(c);
    EXPECT_THAT(args, ElementsAre("-Xmx4096M", "-Xms2048M", "-Djava.library.path=/i/Test/natives",
                                  "-Dfile.encoding=UTF-8", "-cp", "/g/libraries/a.jar:/g/versions/1.21.11/1.21.11.jar",
                                  "net.minecraft.client.main.Main", "--username", "Steve", "--gameDir", "/i/Test",
                                  "--linux", "--userType", "mojang", "client-1"));
}

// The legacy string is split on any run of spaces, tabs or the ideographic space. The loader
// profile's main class replaces the document's, its jvm arguments follow the preset flags, and its
// game list ("--ignored") is not used. The server text is trimmed before it is appended.
TEST(LaunchArguments, LoaderProfileLegacyArgumentsAndQuickPlay) {
    LaunchContext c = base_context();
    c.instance.jvm_preset = "zgc";
    c.session = GameSession{"Alex", "u", "token-12345", {}, true};
    c.version_document = json::parse(R"({"mainClass":"vanilla.Main",
        "minecraftArguments":"--username  ${auth_player_name}\t--accessToken ${auth_access_token}\u3000--x ${nope}"})");
    c.loader_profile = json::parse(R"({"mainClass":"net.fabricmc.loader.impl.launch.knot.KnotClient",
        "arguments":{"jvm":["-DFabricMcEmu= net.minecraft.client.main.Main "],"game":["--ignored"]}})");
    c.quick_play_server = "  play.example.net:25570 ";
    auto args = build_launch_arguments(c);
    EXPECT_THAT(args, ElementsAre("-Xmx4096M", "-Xms2048M", "-XX:+UseZGC", "-XX:+ZGenerational",
                                  "-DFabricMcEmu= net.minecraft.client.main.Main ", "-Djava.library.path=/i/Test/natives",
                                  "-Dfile.encoding=UTF-8", "-cp", "/g/libraries/a.jar:/g/versions/1.21.11/1.21.11.jar",
                                  "net.fabricmc.loader.impl.launch.knot.KnotClient", "--username", "Alex",
                                  "--accessToken", "token-12345", "--x", "${nope}", "--quickPlayMultiplayer",
                                  "play.example.net:25570"));
    EXPECT_EQ(launch_placeholders(c).at("user_type"), "msa");
}

// 1.19.4 takes "--server", while 1.20.1 and later, "26.1" included, take "--quickPlayMultiplayer".
// A blank server adds nothing.
TEST(LaunchArguments, QuickPlayFlagByVersionAndEmptyGameList) {
    struct Case {
        const char* version;
        const char* server;
        std::vector<std::string> tail;
    };
    const Case cases[] = {
        {"1.19.4", "mc.test", {"--server", "mc.test"}},
        {"1.20.1", "mc.test", {"--quickPlayMultiplayer", "mc.test"}},
        {"26.1", "mc.test", {"--quickPlayMultiplayer", "mc.test"}},
        {"1.21.11", " \t ", {}},
    };
    for (const auto& k : cases) {
        LaunchContext c = base_context();
        c.instance.mc_version = k.version;
        // An empty "arguments.game" still wins over minecraftArguments, so "--legacy" never
        // appears.
        c.version_document = json::parse(R"({"arguments":{"game":[]},"minecraftArguments":"--legacy"})");
        c.quick_play_server = k.server;
        auto args = build_launch_arguments(c);
        ASSERT_GE(args.size(), k.tail.size());
        std::vector<std::string> tail(args.end() - static_cast<long>(k.tail.size()), args.end());
        EXPECT_EQ(tail, k.tail) << k.version;
        EXPECT_THAT(args, Not(::testing::Contains("--legacy")));
        // Index 6 follows the two heap flags, the library path, the encoding, "-cp" and the class
        // path. The default preset adds no flags, and a missing mainClass falls back to
        // kDefaultMainClass.
        EXPECT_EQ(args[6], std::string(kDefaultMainClass));
    }
}

TEST(LaunchArguments, PlaceholderValues) {
    LaunchContext c = base_context();
    c.instance.resolution = "1280";
    auto map = launch_placeholders(c);
    // With a resolution of "1280", the width is taken as given and the height falls back to
    // "1080". game_assets is game_dir plus "assets/virtual/" plus the asset index id "29".
    EXPECT_EQ(map.size(), 19u);
    EXPECT_EQ(map.at("resolution_width"), "1280");
    EXPECT_EQ(map.at("resolution_height"), "1080");
    EXPECT_EQ(map.at("game_assets"), "/g/assets/virtual/29");
    EXPECT_EQ(map.at("assets_root"), "/g/assets");
    EXPECT_EQ(map.at("launcher_version"), "1.0.0");
    EXPECT_EQ(map.at("auth_session"), "0");
    EXPECT_EQ(map.at("user_properties"), "{}");
    EXPECT_EQ(map.at("version_type"), "release");
}

// The game opens these paths: they keep their real bytes, also where those are not UTF-8.
TEST(LaunchArguments, PathsKeepTheirBytes) {
    // The byte 0xE9 alone is not valid UTF-8. The natives path is built under instance_dir and the
    // asset paths under game_dir.
    LaunchContext c = base_context();
    c.game_dir = "/d\xe9/game";
    c.instance_dir = "/d\xe9/instances/Test";
    auto map = launch_placeholders(c);
    EXPECT_EQ(map.at("game_directory"), "/d\xe9/instances/Test");
    EXPECT_EQ(map.at("natives_directory"), "/d\xe9/instances/Test/natives");
    EXPECT_EQ(map.at("assets_root"), "/d\xe9/game/assets");
    EXPECT_EQ(map.at("game_assets"), "/d\xe9/game/assets/virtual/29");
    EXPECT_THAT(build_launch_arguments(c), ::testing::Contains("-Djava.library.path=/d\xe9/instances/Test/natives"));
}

}  // namespace
}  // namespace vorn
