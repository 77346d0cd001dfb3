/*
 * Runs one launch from instance folders to a started, tracked game process, stopping at the first
 * failure and answering its text. Each step feeds the next. The manifest entry gives the document
 * URL and version type. The document and optional loader profile drive the asset, library and
 * client installs. Their asset index and class path go with the chosen Java into the LaunchContext
 * that builds the command line. The game is stored in the running map before its output followers
 * start.
 */
#include "minecraft/launch_pipeline.h"

#include <filesystem>

#include "java/java_install.h"
#include "java/java_runtimes.h"
#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "minecraft/config_backups.h"
#include "minecraft/game_console.h"
#include "minecraft/game_files.h"
#include "minecraft/launch_arguments.h"
#include "minecraft/launch_progress.h"
#include "minecraft/version_lists.h"
#include "model/time_text.h"
#include "net/url.h"
#include "platform/own_files.h"

namespace vorn {
namespace fs = std::filesystem;
namespace {

// Game version and loader version go in as percent-encoded path parts. Any loader other than
// "fabric" gets the Quilt v3 URL, so callers pass only "fabric" or "quilt".
Result<nlohmann::json> fetch_loader_profile(const HttpClient& http, const ServiceEndpoints& endpoints,
                                            const std::string& loader, const std::string& mc_version,
                                            const std::string& version) {
    std::string url = loader == "fabric"
                          ? endpoints.fabric_meta + "/v2/versions/loader/" + percent_encode(mc_version) + "/" +
                                percent_encode(version) + "/profile/json"
                          : endpoints.quilt_meta + "/v3/versions/loader/" + percent_encode(mc_version) + "/" +
                                percent_encode(version) + "/profile/json";
    auto response = http.send(HttpRequest::get(url));
    if (!response) return error("Failed fetching " + loader + " profile: " + response.error());
    auto profile = response->json();
    if (!profile) return error("Invalid " + loader + " profile JSON: " + profile.error());
    return *profile;
}

}  // namespace

Result<std::uint32_t> prepare_and_launch(AppState& state, const LaunchRequest& request,
                                         const DownloadOptions& download) {
    const Instance& instance = request.instance;
    const std::string& id = instance.id;
    const std::string& mc = instance.mc_version;
    EventSink& events = state.events();
    auto log = [&](const std::string& line) { emit_game_log(events, id, "info", line); };

    // 1. Instance folders.
    fs::path folder = instance_dir(state.dirs, instance.folder_name);
    // Folders are made before any network work. The first one that cannot be made ends the launch.
    for (const char* sub : {"mods", "resourcepacks", "shaderpacks", "config", "saves", "logs", "natives"}) {
        if (auto made = create_own_folders(folder / sub); !made) return error(made.error());
    }

    // 2. Configuration backup (whatever it does, the launch goes on).
    if (request.backup_configs) backup_configs(state.dirs, instance, state.clock());

    // 3, 4. Version manifest.
    emit_launch_progress(events, id, "game_files", 4, "Fetching Mojang manifest for " + mc, "Resolving version metadata");
    log("[Vorn] Preparing " + instance.name + " (" + mc + " · " + instance.loader + ")");
    auto manifest = fetch_version_manifest(*state.http, state.endpoints());
    if (!manifest) return error(manifest.error());
    // The version must equal a manifest id exactly. Its entry also supplies the release type
    // handed to the launch context.
    auto entry = std::find_if(manifest->begin(), manifest->end(), [&](const GameVersionEntry& e) { return e.id == mc; });
    if (entry == manifest->end()) return error("Minecraft version " + mc + " not found in Mojang manifest.");

    // 5. Version document.
    auto document_path = version_file(state.dirs.game, mc, ".json");
    if (!document_path) return error(document_path.error());
    auto document = load_game_document(*state.http, entry->url, *document_path, std::nullopt, download);
    if (!document) return error(document.error());

    // 6. Loader profile (Fabric and Quilt only, spelled exactly so).
    std::optional<nlohmann::json> profile;
    const std::string& loader = instance.loader;
    if (loader == "fabric" || loader == "quilt") {
        std::string loader_version = instance.loader_version;
        // An instance with no pinned loader version takes the first one the service lists. An
        // empty list is an error here, although fetch_loader_versions answers it as success.
        if (loader_version.empty()) {
            auto versions = fetch_loader_versions(*state.http, state.endpoints(), loader, mc);
            if (!versions) return error(versions.error());
            if (versions->empty()) return error("No " + loader + " loader available for " + mc);
            loader_version = versions->front();
        }
        emit_launch_progress(events, id, "game_files", 10, "Resolving " + loader + " loader " + loader_version,
                             "Downloading loader profile");
        auto fetched = fetch_loader_profile(*state.http, state.endpoints(), loader, mc, loader_version);
        if (!fetched) return error(fetched.error());
        profile = std::move(*fetched);
    }

    // 7. Java runtime: the one found, else a Temurin JDK installed now.
    std::uint32_t required = required_java_major(mc);
    emit_launch_progress(events, id, "java", 16, "Checking Java " + std::to_string(required) + " runtime",
                         "Detecting local or Vorn-managed JDK");
    // The instance's own java_path is passed to the lookup. A Temurin JDK for the required major
    // is installed only when nothing resolves.
    auto java = resolve_java_for_launch(state, mc, instance.java_path);
    if (!java) {
        log("[Vorn] Java " + std::to_string(required) + " not found locally — downloading official Adoptium Temurin JDK " +
            std::to_string(required) + "...");
        // Install progress 0..100 is squeezed into 16..30. For example, 50 percent gives 16 + 700
        // / 100 = 23, so the bar stays below the next mark of 94.
        java = install_temurin_jdk(state, required, [&](std::uint32_t percent, const std::string& text) {
            emit_launch_progress(events, id, "java", 16 + percent * 14 / 100, text, "Adoptium Temurin");
        });
        if (!java) return error(java.error());
    }
    log("[Vorn] Using Java " + std::to_string(java->major) + " at " + java->path);

    // 8. Game files.
    GameFilesContext files{*state.http,          events, id, mc, state.dirs.game, folder, state.endpoints().assets,
                           state.endpoints().fabric_maven, download};
    auto index_id = install_assets(files, *document);
    if (!index_id) return error(index_id.error());
    // Libraries are installed after assets and get the loader profile too. Their class path is
    // then handed to install_client.
    auto class_path = install_libraries(files, *document, profile);
    if (!class_path) return error(class_path.error());
    if (auto done = install_client(files, *document, *class_path); !done) return error(done.error());

    // 9. Command line and start.
    emit_launch_progress(events, id, "launch", 94, "Starting Minecraft " + mc,
                         "Java " + std::to_string(java->major) + " · " + std::to_string(instance.ram_mb) + " MB RAM");
    LaunchContext context{instance,    request.session,        *java,  std::move(*document), profile,
                          *class_path, *index_id,              entry->type, request.client_id,
                          request.quick_play_server,           state.dirs.game, folder};
    // The document was moved into the context above, so the main class is read from
    // context.version_document and not from the moved-from local.
    std::string main_class = launch_main_class(context.version_document, context.loader_profile);
    SpawnOptions spawn;
    // The Java executable is argv[0]. The game runs in the instance folder, with both output
    // streams captured, in a new session.
    spawn.argv.push_back(java->path);
    for (auto& arg : build_launch_arguments(context)) spawn.argv.push_back(std::move(arg));
    spawn.working_dir = folder;
    spawn.capture_stdout = true;
    spawn.capture_stderr = true;
    spawn.new_session = true;
    auto child = state.platform.processes->start(spawn);
    if (!child) return error("Failed starting Java process: " + child.error());

    // The pid and both output descriptors are taken from the child before it is moved into the
    // GameProcess that then holds it.
    auto pid = static_cast<std::uint32_t>((*child)->pid());
    int stdout_fd = (*child)->take_stdout();
    int stderr_fd = (*child)->take_stderr();
    auto process = std::make_shared<GameProcess>(LockRank::process_handle, std::move(*child));
    {
        // The game's insertion and the end of the launch's reservation happen in one locked
        // section of the running map. Any other holder of the lock sees both or neither.
        auto games = state.running->lock();
        RunningGame game;
        game.instance_id = id;
        game.instance_name = instance.name;
        game.mc_version = mc;
        game.started_at = now_rfc3339(state.clock());
        game.process = process;
        game.pid = pid;
        (*games)[id] = std::move(game);
        games->end_job(id, request.reservation);
    }

    emit_launch_progress(events, id, "running", 100, "Running " + instance.name + " (PID " + std::to_string(pid) + ")",
                         main_class + " · Java " + std::to_string(java->major));
    log("[Vorn] Launched " + instance.name + " (PID " + std::to_string(pid) + ")");

    // Followers get the descriptors taken above and a redaction built from the session. They start
    // only after the game is stored and the final progress event is sent.
    start_game_followers(state.platform.events, id, console_redaction(request.session), stdout_fd, stderr_fd,
                         state.running, process);
    return pid;
}

}  // namespace vorn
