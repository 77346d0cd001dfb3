// Command results and event payloads: compact JSON with every key in table order.
#include <gtest/gtest.h>

#include "model/bootstrap_data.h"
#include "model/catalogue.h"
#include "model/event_payloads.h"
#include "model/instance_content.h"
#include "model/json_io.h"
#include "model/modrinth_results.h"
#include "model/sign_in_results.h"
#include "model/update_results.h"

namespace vorn {
namespace {

// Golden text for the bootstrap result. Every settings field is written, with only msClientId
// changed from its default. The empty instances list still appears as [].
TEST(Results, GoldenCompactBootstrap) {
    BootstrapData data;
    data.accounts.push_back({"offline-0a1b2c3d", "Player", "u-1", "offline", "offline", "", "", {}});
    data.settings.ms_client_id = "c";
    data.servers.push_back({"srv-x", "Hub", "hub.example", "", {"eu"}});
    // The pid holds the largest 32-bit value, to show it is written in full without a sign.
    data.running.push_back({"inst-1", "Main", "1.21.11", 4294967295u, "2026-03-01T12:00:00+00:00"});
    data.data_dir = "/home/p/.local/share/Vorn";
    data.app_version = "1.1.0";
    EXPECT_EQ(
        to_compact_json(data),
        R"({"accounts":[{"id":"offline-0a1b2c3d","username":"Player","uuid":"u-1","type":"offline",)"
        R"("tokenStatus":"offline","skinUrl":"","capeUrl":"","capes":[]}],"instances":[],)"
        R"("settings":{"appearance":"dark","theme":"horizon","accentColor":"#6355F5","defaultRamMb":4096,)"
        R"("defaultJvmPreset":"velgar","defaultResolution":"1920x1080","activeAccountId":"","msClientId":"c",)"
        R"("msTenant":"consumers","curseforgeApiKey":"","autoDeleteOldVersions":true,"autoInstallUpdates":false,)"
        R"("backupConfigsOnLaunch":true,"updateManifestUrl":""},)"
        R"("servers":[{"id":"srv-x","name":"Hub","address":"hub.example","description":"","tags":["eu"]}],)"
        R"("running":[{"instanceId":"inst-1","instanceName":"Main","mcVersion":"1.21.11","pid":4294967295,)"
        R"("startedAt":"2026-03-01T12:00:00+00:00"}],"dataDir":"/home/p/.local/share/Vorn","appVersion":"1.1.0"})");
    // Even a default BootstrapData writes its running key, as an empty array.
    EXPECT_NE(to_compact_json(BootstrapData{}).find(R"("running":[])"), std::string::npos);
}

// Absent optionals in results are written as null rather than left out, so a reader always finds
// every key.
TEST(Results, AbsentOptionalsAreWrittenAsNull) {
    EXPECT_EQ(to_compact_json(LoginPollResult{"pending", std::nullopt, std::nullopt}),
              R"({"status":"pending","message":null,"account":null})");
    LoginPollResult done{"success", "Signed in",
                         AccountView{"ms-1", "A", "u", "microsoft", "valid", "", "", {}}};
    EXPECT_NE(to_compact_json(done).find(R"("message":"Signed in","account":{"id":"ms-1")"),
              std::string::npos);

    // A default UpdateCheckResult writes reachable false, error null and updateAvailable false.
    // The item's size carries the largest 64-bit value to check that it is written unchanged.
    UpdateCheckResult check;
    check.items.push_back(
        {"mod", "1.21.11", "Vorn Visuals", "", "1.0", "v.jar", "", {"p1"}, "ab", 18446744073709551615ull});
    const std::string text = to_compact_json(check);
    EXPECT_NE(text.find(R"("reachable":false,"error":null,"updateAvailable":false)"), std::string::npos);
    EXPECT_NE(text.find(R"("sizeBytes":18446744073709551615})"), std::string::npos);
}

TEST(Results, InstalledModsIsAnObjectOfTexts) {
    UpdateCheckResult check;
    check.installed_mods = {{"26.x", "2.0"}, {"1.21.11", "1.0"}};
    // Comparing parsed values checks the key-to-text pairs without tying the test to the order of
    // keys in the text.
    const auto value = nlohmann::json::parse(to_compact_json(check));
    EXPECT_EQ(value["installedMods"], (nlohmann::json{{"1.21.11", "1.0"}, {"26.x", "2.0"}}));
}

TEST(Results, KeysInTableOrderWithoutWhiteSpace) {
    // Each case builds a result or event type by aggregate initialization, whose argument order is
    // the declared member order. The expected text lists the keys in that same order.
    struct Case {
        std::string text;
        const char* expected;
    } cases[] = {
        {to_compact_json(DeviceCodeInfo{"abc", "CODE", "https://microsoft.com/link", 5}),
         R"({"flowId":"abc","userCode":"CODE","verificationUri":"https://microsoft.com/link","interval":5})"},
        {to_compact_json(InstanceFile{"a.jar", "A", true, 12, "mod"}),
         R"({"fileName":"a.jar","displayName":"A","enabled":true,"sizeBytes":12,"kind":"mod"})"},
        {to_compact_json(WorldInfo{"W", "w", "2026-03-01 12:00", 3}),
         R"({"name":"W","folder":"w","lastModified":"2026-03-01 12:00","sizeBytes":3})"},
        {to_compact_json(JavaRuntimeInfo{"/usr/bin/java", 21, "21.0.2", false}),
         R"({"path":"/usr/bin/java","major":21,"versionText":"21.0.2","managed":false})"},
        {to_compact_json(GameVersionEntry{"1.21.11", "release", "u", "t"}),
         R"({"id":"1.21.11","type":"release","url":"u","releaseTime":"t"})"},
        {to_compact_json(CrashAnalysis{true, false, "c", "f", "l", "", {"x", "y"}}),
         R"({"hasLog":true,"hasCrash":false,"cause":"c","fix":"f","logPath":"l","crashPath":"","tail":["x","y"]})"},
        {to_compact_json(ModrinthSearchResult{{{"i", "s", "t", "d", "", 1, 2, {"c"}, "mod", "a", {}}}, 9}),
         R"({"hits":[{"id":"i","slug":"s","title":"t","description":"d","iconUrl":"","downloads":1,"followers":2,)"
         R"("categories":["c"],"projectType":"mod","author":"a","versions":[]}],"total":9})"},
        {to_compact_json(ContentInstallResult{{"a"}, {}}), R"({"installed":["a"],"warnings":[]})"},
        {to_compact_json(UpdateInstallResult{{}, {"Main"}, true, "ok"}),
         R"({"updatedMods":[],"syncedInstances":["Main"],"launcherRelaunching":true,"message":"ok"})"},
        {to_compact_json(LaunchProgressPayload{"i", "assets", 40, "d", "s"}),
         R"({"instanceId":"i","step":"assets","progress":40,"detail":"d","subDetail":"s"})"},
        {to_compact_json(GameLogPayload{"i", "info", "[Vorn] line \"q\"\n"}),
         R"({"instanceId":"i","level":"info","line":"[Vorn] line \"q\"\n"})"},
        {to_compact_json(ImportProgressPayload{"job", "mrpack", "files", 100, ""}),
         R"({"jobId":"job","source":"mrpack","stage":"files","progress":100,"detail":""})"},
        {to_compact_json(UpdateProgressPayload{"download", "n", 1, 2, 3, 4, 5, "d"}),
         R"({"stage":"download","itemName":"n","itemIndex":1,"totalItems":2,"downloadedBytes":3,"totalBytes":4,)"
         R"("percent":5,"detail":"d"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);

    // ImportResult nests a whole Instance. With default values none of its texts contain a space,
    // so a space could only come from the layout. The nested instance comes first, and the
    // counters default to 0.
    ImportResult imported;
    imported.instance.id = "inst-1";
    const std::string text = to_compact_json(imported);
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_NE(text.find(R"("instance":{"id":"inst-1",)"), std::string::npos);
    EXPECT_NE(text.find(R"(,"filesDownloaded":0,"overridesCopied":0,"warnings":[]})"), std::string::npos);
}

}  // namespace
}  // namespace vorn
