/*
 * Checks the command dispatcher. A command is added with its argument keys in order and a body
 * that receives the decoded arguments. A call looks the name up exactly, decodes the JSON argument
 * object key by key in row order, runs the body and answers with a reply whose ok flag and body
 * text carry either the JSON result or the error. call_now answers directly, while call runs as a
 * task on the worker pool and answers through a callback. The last test checks every registered
 * application command against a fixed table of names, keys and type codes.
 */
#include "lib/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include "support/core_fixture.h"

namespace vorn {
namespace {

using testing::CoreFixture;

// Commands shaped like the real table's rows, answering what they received.
class DispatcherTable : public ::testing::Test {
protected:
    // Members start in declaration order: fx, then pool, then dispatcher, which receives fx's
    // state and the pool. The bodies capture this but touch bodies_run only when a call runs,
    // which is after construction.
    DispatcherTable() : pool(std::make_shared<WorkerPool>()), dispatcher(fx.core.state, pool) {
        // Only this body counts its runs, so bodies_run tells how many create_offline calls got
        // past argument decoding.
        dispatcher.add("create_offline", {"username"}, [this](AppState&, std::string username) -> Result<std::string> {
            ++bodies_run;
            return username;
        });
        dispatcher.add("install_java_runtime", {"major"}, [](AppState&, std::uint32_t major) -> Result<std::uint32_t> {
            return major;
        });
        // Answers with the list's length, so the reply body is a bare number such as 0 or 2.
        dispatcher.add("copy_local_mods", {"instanceId", "kind", "sourcePaths"},
                       [](AppState&, std::string, std::string, std::vector<std::string> paths) -> Result<std::uint64_t> {
                           return paths.size();
                       });
        // An optional key that is absent or null arrives empty in both cases and is answered as
        // JSON null.
        dispatcher.add("launch_instance", {"instanceId", "quickPlayServer", "withVornVisuals"},
                       [](AppState&, std::string id, std::optional<std::string> server,
                          std::optional<bool> visuals) -> Result<nlohmann::json> {
                           return nlohmann::json{{"id", id},
                                                 {"server", server ? nlohmann::json(*server) : nullptr},
                                                 {"visuals", visuals ? nlohmann::json(*visuals) : nullptr}};
                       });
        dispatcher.add("set_instance_vorn_visuals", {"instanceId", "enabled"},
                       [](AppState&, std::string, bool enabled) -> Result<bool> { return enabled; });
        // Always fails, so the test can check that a body's own error text reaches the reply
        // unchanged.
        dispatcher.add("equip_cape", {"accountId", "capeId"},
                       [](AppState&, std::string, std::string) -> Result<Unit> { return error("Cape \"x\" not owned."); });
        dispatcher.add("save_launcher_settings", {"newSettings"},
                       [](AppState&, LauncherSettings s) -> Result<LauncherSettings> { return s; });
    }

    CoreFixture fx;
    std::shared_ptr<WorkerPool> pool;
    Dispatcher dispatcher;
    // Atomic because bodies started through call run on pool threads, not only on the test's
    // thread.
    std::atomic<int> bodies_run{0};
};

TEST_F(DispatcherTable, NamesMatchByteForByteOnly) {
    EXPECT_TRUE(dispatcher.has_command("create_offline"));
    EXPECT_TRUE(dispatcher.has_command("set_instance_vorn_visuals"));  // 25 bytes, the longest
    EXPECT_TRUE(dispatcher.has_command("equip_cape"));                 // 10 bytes, the shortest
    // Near misses: changed case, surrounding spaces, truncations, a longer name and the empty name
    // must all miss, and no body may run.
    for (std::string name : {"Create_Offline", "create_offline ", " create_offline", "create_offlin", "create",
                             "set_instance_vorn_visualsX", ""}) {
        EXPECT_FALSE(dispatcher.has_command(name)) << name;
        // The not-found text echoes the name exactly as given, including its spaces.
        auto reply = dispatcher.call_now(name, "{\"username\":\"Steve\"}");
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.body, "command " + name + " not found");
    }
    EXPECT_EQ(bodies_run, 0);
}

TEST_F(DispatcherTable, ArgumentRules) {
    struct Case {
        std::string command;
        std::string args;
        bool ok;
        std::string body;  // the answer, or the start of the rejection
    };
    // Argument failures share a prefix naming the key and the command; the decoder's own message
    // follows it and is not pinned here.
    const std::string bad_user = "invalid args `username` for command `create_offline`: ";
    const std::string bad_major = "invalid args `major` for command `install_java_runtime`: ";
    const std::string bad_paths = "invalid args `sourcePaths` for command `copy_local_mods`: ";
    // For u, only JSON integers from 0 to 4294967295 pass: 17.0 and 1e1 are refused though whole,
    // as are -17, 4294967296 and the string "17". Extra keys are ignored. An empty argument text
    // is reported against username, while trailing text after valid JSON gets a message with no
    // key.
    for (const auto& c : std::vector<Case>{
             {"create_offline", R"({"username":"Steve"})", true, R"("Steve")"},
             {"create_offline", R"({"username":""})", true, R"("")"},
             {"create_offline", R"({"username":"Steve","extra":[1,2],"more":null})", true, R"("Steve")"},
             {"create_offline", R"({})", false, bad_user},
             {"create_offline", R"({"username":null})", false, bad_user},
             {"create_offline", R"({"username":7})", false, bad_user},
             {"create_offline", "", false, bad_user},
             {"install_java_runtime", R"({"major":17})", true, "17"},
             {"install_java_runtime", R"({"major":4294967295})", true, "4294967295"},
             {"install_java_runtime", R"({"major":17.5})", false, bad_major},
             {"install_java_runtime", R"({"major":17.0})", false, bad_major},
             {"install_java_runtime", R"({"major":1e1})", false, bad_major},
             {"install_java_runtime", R"({"major":-17})", false, bad_major},
             {"install_java_runtime", R"({"major":4294967296})", false, bad_major},
             {"install_java_runtime", R"({"major":"17"})", false, bad_major},
             {"copy_local_mods", R"({"instanceId":"i","kind":"mod","sourcePaths":[]})", true, "0"},
             {"copy_local_mods", R"({"instanceId":"i","kind":"mod","sourcePaths":["a","b"]})", true, "2"},
             {"copy_local_mods", R"({"instanceId":"i","kind":"mod","sourcePaths":["a",1]})", false, bad_paths},
             // The first faulty argument in row order is the one reported.
             {"copy_local_mods", R"({"kind":5,"sourcePaths":5})", false,
              "invalid args `instanceId` for command `copy_local_mods`: "},
             {"launch_instance", R"({"instanceId":"i"})", true, R"({"id":"i","server":null,"visuals":null})"},
             {"launch_instance", R"({"instanceId":"i","quickPlayServer":null,"withVornVisuals":null})", true,
              R"({"id":"i","server":null,"visuals":null})"},
             {"launch_instance", R"({"instanceId":"i","quickPlayServer":"mc.example.net","withVornVisuals":false})", true,
              R"({"id":"i","server":"mc.example.net","visuals":false})"},
             {"launch_instance", R"({"instanceId":"i","withVornVisuals":"yes"})", false,
              "invalid args `withVornVisuals` for command `launch_instance`: "},
             {"set_instance_vorn_visuals", R"({"instanceId":"i","enabled":true})", true, "true"},
             {"set_instance_vorn_visuals", R"({"instanceId":"i","enabled":1})", false,
              "invalid args `enabled` for command `set_instance_vorn_visuals`: "},
             // A body's error is answered unchanged.
             {"equip_cape", R"({"accountId":"a","capeId":"c"})", false, "Cape \"x\" not owned."},
             // Records follow their reader: array form, defaults, duplicate keys refused.
             {"save_launcher_settings", R"({"newSettings":["light","first-light"]})", true,
              R"({"appearance":"light","theme":"first-light",)"},
             {"save_launcher_settings", R"({"newSettings":{"appearance":"light","appearance":"dark"}})", false,
              "invalid args"},
             {"save_launcher_settings", R"({"newSettings":"light"})", false,
              "invalid args `newSettings` for command `save_launcher_settings`: "},
             {"create_offline", R"({"username":"Steve"} trailing)", false, "invalid args for command `create_offline`: "},
         }) {
        // call_now returns only with its reply, so bodies_run is up to date once the loop ends.
        auto reply = dispatcher.call_now(c.command, c.args);
        EXPECT_EQ(reply.ok, c.ok) << c.command << " " << c.args << " -> " << reply.body;
        // An expected body ending in ',' marks a prefix of a longer answer; it is used for the
        // settings record, whose other fields take defaults. Failures are always compared by
        // prefix.
        if (c.ok && c.body.back() != ',') {
            EXPECT_EQ(reply.body, c.body) << c.command << " " << c.args;
        } else {
            EXPECT_EQ(reply.body.substr(0, c.body.size()), c.body) << c.command << " " << c.args << " -> " << reply.body;
            // rfind at position 0 is a starts-with test. A rejection from decoding must carry more
            // text than the shared prefix.
            if (c.body.rfind("invalid args", 0) == 0) {
                EXPECT_GT(reply.body.size(), c.body.size()) << "the reader's own message follows";
            }
        }
    }
    EXPECT_EQ(bodies_run, 3);  // only the three good create_offline calls reached the body
}

TEST_F(DispatcherTable, CallsRunAsTasksAndEachIsAnsweredOnce) {
    // A slow command does not hold up a quick one.
    std::promise<void> release;
    // A shared future can be copied into the lambda and still waits on the same promise as the
    // test.
    auto released = release.get_future().share();
    // Added with no argument keys, so the body takes only the state.
    dispatcher.add("slow_command", [released](AppState&) -> Result<Unit> {
        released.wait();
        return Unit{};
    });
    std::promise<CommandReply> slow_reply;
    std::promise<CommandReply> quick_reply;
    // Queued first. If calls ran one after another, the quick reply could not arrive within ten
    // seconds, because the slow body waits for release.
    dispatcher.call("slow_command", "{}", [&](CommandReply r) { slow_reply.set_value(std::move(r)); });
    dispatcher.call("install_java_runtime", R"({"major":21})", [&](CommandReply r) { quick_reply.set_value(std::move(r)); });
    auto quick = quick_reply.get_future();
    ASSERT_EQ(quick.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(quick.get().body, "21");
    // Released only after the quick reply arrived, which shows the two ran at once. The slow
    // body's Unit result is answered as JSON null.
    release.set_value();
    auto slow = slow_reply.get_future().get();
    EXPECT_TRUE(slow.ok);
    EXPECT_EQ(slow.body, "null");
}


// The application's command table: names and argument keys in row order, with their types
// (s text, b boolean, u unsigned 32-bit, l list of texts, r record, o? optional).
struct TableRow {
    const char* name;
    // Each pair is a key and its type code; codes starting with o mark optional keys.
    std::vector<std::pair<const char*, const char*>> args;
};
// Built once on first use and returned by reference, so every lookup scans the same rows.
const std::vector<TableRow>& command_table() {
    static const std::vector<TableRow> rows = {
        {"get_bootstrap", {}},
        {"create_offline", {{"username", "s"}}},
        {"rename_offline_account", {{"accountId", "s"}, {"newName", "s"}}},
        {"set_active_account", {{"accountId", "s"}}},
        {"remove_account", {{"accountId", "s"}}},
        {"begin_ms_login", {}},
        {"poll_ms_login", {{"flowId", "s"}}},
        {"get_account_texture", {{"accountId", "s"}, {"kind", "s"}}},
        {"equip_cape", {{"accountId", "s"}, {"capeId", "s"}}},
        {"create_instance", {{"input", "r"}}},
        {"set_instance_vorn_visuals", {{"instanceId", "s"}, {"enabled", "b"}}},
        {"install_updates", {{"overrideUrl", "os"}}},
        {"save_launcher_settings", {{"newSettings", "r"}}},
        {"update_instance", {{"updated", "r"}}},
        {"delete_instance", {{"instanceId", "s"}, {"deleteFiles", "b"}}},
        {"duplicate_instance", {{"instanceId", "s"}}},
        {"open_instance_folder", {{"instanceId", "s"}, {"subFolder", "os"}}},
        {"open_data_folder", {}},
        {"launch_instance", {{"instanceId", "s"}, {"quickPlayServer", "os"}, {"withVornVisuals", "ob"}}},
        {"stop_instance", {{"instanceId", "s"}}},
        {"get_minecraft_versions", {}},
        {"get_loader_versions", {{"loader", "s"}, {"mcVersion", "s"}}},
        {"list_java_runtimes", {}},
        {"install_java_runtime", {{"major", "u"}}},
        {"get_instance_files", {{"instanceId", "s"}, {"kind", "s"}}},
        {"toggle_mod_file", {{"instanceId", "s"}, {"kind", "s"}, {"fileName", "s"}, {"enable", "b"}}},
        {"remove_mod_file", {{"instanceId", "s"}, {"kind", "s"}, {"fileName", "s"}}},
        {"copy_local_mods", {{"instanceId", "s"}, {"kind", "s"}, {"sourcePaths", "l"}}},
        {"get_instance_worlds", {{"instanceId", "s"}}},
        {"get_crash_analysis", {{"instanceId", "s"}}},
        {"modrinth_search",
         {{"query", "s"}, {"projectType", "s"}, {"loader", "s"}, {"gameVersion", "s"}, {"category", "s"}, {"offset", "u"}}},
        {"modrinth_install_content", {{"projectId", "s"}, {"instanceId", "s"}}},
        {"modrinth_install_pack", {{"projectId", "s"}}},
        {"import_modpack_archive", {{"filePath", "s"}}},
        {"import_instance_folder", {{"folderPath", "s"}}},
        {"export_mrpack", {{"instanceId", "s"}, {"outputPath", "s"}}},
        {"add_server", {{"name", "s"}, {"address", "s"}, {"description", "s"}}},
        {"remove_server", {{"serverId", "s"}}},
        {"check_updates", {{"overrideUrl", "os"}}},
    };
    return rows;
}

// A value each type code accepts. r and every optional get null, an absent optional. Each r key is
// the only key of its row, so no record is ever needed before a key under test.
nlohmann::json good_value(std::string_view type) {
    if (type == "s") return "x";
    if (type == "b") return true;
    if (type == "u") return 1;
    if (type == "l") return nlohmann::json::array();
    return nullptr;  // an optional left absent
}

// A value each type refuses: 5 for s and os, -1 for u, a list holding a number for l, and the
// string "x" for b, ob and r.
nlohmann::json wrong_value(std::string_view type) {
    if (type == "s" || type == "os") return 5;
    if (type == "u") return -1;
    if (type == "l") return nlohmann::json::array({1});
    return "x";  // neither a boolean nor a record
}

TEST(CommandTable, RegisteredCommandsTakeTheTableKeysInRowOrder) {
    CoreFixture fx;
    // Goes from the registered names to the table, so registering a command the table lacks fails
    // the test.
    for (const auto& name : fx.dispatcher().command_names()) {
        auto row = std::find_if(command_table().begin(), command_table().end(),
                                [&](const TableRow& r) { return name == r.name; });
        ASSERT_TRUE(row != command_table().end()) << name << " is not an application command";
        // Each key in turn holds a wrong value after good ones: the rejection must name that key,
        // so no body runs.
        for (std::size_t i = 0; i < row->args.size(); ++i) {
            nlohmann::json args = nlohmann::json::object();
            // Keys before i hold good values, so the first faulty key in row order is key i; when
            // i is 0 the object holds only the wrong value.
            for (std::size_t k = 0; k < i; ++k) args[row->args[k].first] = good_value(row->args[k].second);
            args[row->args[i].first] = wrong_value(row->args[i].second);
            // A row with no keys skips this loop, so commands such as get_bootstrap are checked
            // only for being in the table.
            auto reply = fx.call(name, args.dump());
            EXPECT_FALSE(reply.ok) << name << " " << args.dump();
            const std::string expected =
                std::string("invalid args `") + row->args[i].first + "` for command `" + name + "`: ";
            EXPECT_EQ(reply.body.substr(0, expected.size()), expected) << reply.body;
        }
    }
}

}  // namespace
}  // namespace vorn
