#pragma once
// The one application state, built at start-up and handed to every command, and the platform
// services it reaches the world through. Each collection is reached only through its lock; locks
// nest only in the order accounts, sessions, settings, then one of instances, servers or running
// games; the pending sign-ins lock is always taken alone (guarded.h checks this). No lock is held
// across a network request.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/data_dirs.h"
#include "lib/event_sink.h"
#include "lib/guarded.h"
#include "net/http_client.h"
#include "lib/running_games.h"
#include "net/service_endpoints.h"
#include "model/account.h"
#include "model/instance.h"
#include "model/launcher_settings.h"
#include "model/server_entry.h"
#include "model/game_session.h"
#include "model/pending_device_login.h"
#include "platform/clock.h"
#include "platform/folder_opener.h"
#include "platform/java_places.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/secret_protector.h"
#include "platform/uuid_source.h"

namespace vorn {

// Everything the core reaches outside itself. Start-up fills what is left empty with the real thing,
// so tests replace any piece by setting it.
struct Platform {
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<UuidSource> uuids;
    std::optional<KnownFolders> folders;
    std::shared_ptr<ProcessStarter> processes;
    std::shared_ptr<FolderOpener> opener;
    std::shared_ptr<EventSink> events;
    std::shared_ptr<const ServiceEndpoints> endpoints;
    std::shared_ptr<const SecretProtector> secrets;
    // Where Java runtimes are looked for besides the runtimes folder; read from the environment at
    // start-up when not given (tests give their own, usually none).
    std::optional<JavaSearchPlaces> java_places;
    // The shared HTTP client; built at start-up when not given.
    HttpClientPtr http;
    // Asks the application to end with this exit code (the shell ends its event loop).
    std::function<void(int)> request_exit;
    // Called with each folder a deletion enters as it removes an instance's files; empty in the launcher
    // (tests hold a deletion there).
    std::function<void(const std::filesystem::path&)> removing_folder;
};

struct AppState {
    AppState(DataDirs dirs, Platform platform, std::vector<Account> accounts, std::vector<Instance> instances,
             LauncherSettings settings, std::vector<ServerEntry> servers);

    const DataDirs dirs;
    const HttpClientPtr http;
    const Platform platform;

    Guarded<std::vector<Account>> accounts;
    Guarded<std::map<std::string, GameSession>> sessions;
    Guarded<std::map<std::string, PendingDeviceLogin>> pending_logins;
    Guarded<std::vector<Instance>> instances;
    Guarded<LauncherSettings> settings;
    Guarded<std::vector<ServerEntry>> servers;
    // Shared with the exit watchers, which outlive the command that started the game.
    const std::shared_ptr<Guarded<RunningGames>> running;

    // Short-hands for the injected services.
    const Clock& clock() const { return *platform.clock; }
    UuidSource& uuids() const { return *platform.uuids; }
    EventSink& events() const { return *platform.events; }
    const ServiceEndpoints& endpoints() const { return *platform.endpoints; }
    const SecretProtector& secrets() const { return *platform.secrets; }
};

}  // namespace vorn
