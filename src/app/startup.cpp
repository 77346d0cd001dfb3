#include "app/startup.h"

#include <cstdio>

#include "app/command_registry.h"
#include "lib/stores.h"
#include "lib/instance_dirs.h"
#include "net/http_client.h"
#include "net/service_endpoints.h"
#include "platform/key_file_protector.h"

namespace vorn {
namespace {

template <class T>
struct NoDelete {
    void operator()(T*) const {}
};

}  // namespace

Result<Platform> complete_platform(Platform platform) {
    if (!platform.clock) platform.clock = std::shared_ptr<const Clock>(&system_clock(), NoDelete<const Clock>{});
    if (!platform.uuids) platform.uuids = std::shared_ptr<UuidSource>(&random_uuid_source(), NoDelete<UuidSource>{});
    if (!platform.folders) platform.folders = KnownFolders::from_environment();
    if (!platform.processes) platform.processes = std::make_shared<PosixProcessStarter>();
    if (!platform.opener) platform.opener = std::make_shared<XdgFolderOpener>(platform.processes);
    if (!platform.events) platform.events = std::make_shared<NullEventSink>();
    if (!platform.secrets) {
        if (platform.folders->config_home) {
            platform.secrets = std::make_shared<KeyFileSecretProtector>(
                token_key_folder(*platform.folders->config_home) / "token.key");
        } else {
            platform.secrets = make_default_secret_protector();  // fails every call: there is nowhere to keep a key
        }
    }
    if (!platform.request_exit) platform.request_exit = [](int) {};
    return platform;
}

std::string already_running_text(const std::filesystem::path& data_root) {
    return "Vorn Launcher is already running with this data folder (" + path_text_lossy(data_root) + ").";
}

Result<Core> start_core(Platform given, std::filesystem::path* held_root) {
    auto completed = complete_platform(std::move(given));
    if (!completed) return error(completed.error());
    Platform platform = std::move(completed).value();

    // 1. The data folder: its root, taken for this process before anything in it is read, tidied or
    // written, then the folders below it.
    auto dirs_failed = [](const std::string& why) { return error("Failed initializing Vorn data directories: " + why); };
    auto dirs = locate_data_dirs(*platform.folders);
    if (!dirs) return dirs_failed(dirs.error());
    if (auto made = create_data_root(*dirs); !made) return dirs_failed(made.error());
    auto lock = std::make_shared<ProcessLock>(ProcessLock::try_take(dirs->root / kDataFolderLockFile));
    switch (lock->outcome()) {
        case ProcessLock::Outcome::taken:
            break;
        case ProcessLock::Outcome::held_elsewhere:
            if (held_root) *held_root = dirs->root;
            return error(already_running_text(dirs->root));
        case ProcessLock::Outcome::unavailable:
            // A file system without such locks: the launcher runs as it always could, unguarded.
            std::fprintf(stderr, "Vorn: could not lock the data folder %s (%s); starting without the lock\n",
                         path_text_lossy(dirs->root / kDataFolderLockFile).c_str(), lock->problem().c_str());
            lock.reset();
            break;
    }
    if (auto made = create_data_subfolders(*dirs); !made) return dirs_failed(made.error());
    if (!platform.java_places) {
        platform.java_places = JavaSearchPlaces::from_environment(*platform.folders, dirs->root.parent_path());
    }

    // 2. The shared HTTP client and the service origins it talks to.
    if (!platform.endpoints) {
        auto endpoints = ServiceEndpoints::from_environment();
        if (!endpoints) return error("Failed building HTTP client: " + endpoints.error());
        platform.endpoints = std::make_shared<const ServiceEndpoints>(std::move(endpoints).value());
    }
    if (!platform.http) {
        auto client = HttpClient::create(HttpProfile::shared());
        if (!client) return error("Failed building HTTP client: " + client.error());
        platform.http = std::move(client).value();
    }

    const Clock& clock = *platform.clock;

    // What saves interrupted by the end of an earlier run left beside the stores.
    for (auto store : {kAccountsFile, kInstancesFile, kSettingsFile, kServersFile, kVisualsStateFile})
        remove_stray_store_temps(*dirs, store);

    // 3. Accounts: none when missing; nothing written.
    auto accounts = load_store<std::vector<Account>>(*dirs, kAccountsFile, clock);

    // 4. Instances: the default instance when missing, written at once (a write error is ignored).
    auto instances = load_store<std::vector<Instance>>(*dirs, kInstancesFile, clock);
    if (!instances.value) {
        instances.value = std::vector<Instance>{default_instance(clock)};
        if (instances.state != StoreState::stuck) (void)save_instances(*dirs, *instances.value);
    }

    // What jobs interrupted by the end of an earlier run left in the instances folder: it is brought in
    // line with the store when it was read whole; otherwise nothing there can be proven unrecorded.
    tidy_instances_folder(*dirs, instances.state == StoreState::loaded ? &*instances.value : nullptr);

    // 5. Settings: the defaults when missing; nothing written.
    auto settings = load_store<LauncherSettings>(*dirs, kSettingsFile, clock);

    // 6. Servers: the three default servers when missing, written at once (a write error is ignored).
    auto servers = load_store<std::vector<ServerEntry>>(*dirs, kServersFile, clock);
    if (!servers.value) {
        servers.value = default_servers();
        if (servers.state != StoreState::stuck) (void)save_servers(*dirs, *servers.value);
    }

    // 7. The state, and the dispatcher the shell will install.
    Core core;
    core.pool = std::make_shared<WorkerPool>();
    core.state = std::make_shared<AppState>(std::move(dirs).value(), std::move(platform),
                                            std::move(accounts.value).value_or(std::vector<Account>{}),
                                            std::move(*instances.value),
                                            std::move(settings.value).value_or(default_settings()),
                                            std::move(*servers.value));
    core.dispatcher = std::make_shared<Dispatcher>(core.state, core.pool);
    core.data_folder_lock = std::move(lock);
    register_all_commands(*core.dispatcher);
    return core;
}

}  // namespace vorn
