#pragma once
// The JSON store files in the data root: the one writer every store goes through, the start-up
// loader, and the defaults of a first start.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/data_dirs.h"
#include "base/result.h"
#include "model/account.h"
#include "model/instance.h"
#include "model/json_io.h"
#include "model/launcher_settings.h"
#include "model/server_entry.h"
#include "model/time_text.h"
#include "model/visuals_state.h"
#include "platform/clock.h"

namespace vorn {

// Writes `text` as the file `file_name` in the data root: into a fresh "<name>.tmp-XXXXXX" beside it
// (created exclusively, mode 0600, held while it is written), flushed to disk, then renamed over the
// target in one step, so the old file stays whole until the new one is complete. The error is the plain system text ("Is a directory"), nothing added.
Status save_json_text(const DataDirs& dirs, std::string_view file_name, std::string_view text);

// Removes the temporary files of `file_name` that an interrupted save left (none that a save is still
// writing); every save does this first, and start-up for every store.
void remove_stray_store_temps(const DataDirs& dirs, std::string_view file_name);

// `value` in the pretty form (two-space indent).
template <class T>
Status save_json(const DataDirs& dirs, std::string_view file_name, const T& value) {
    std::string text;
    try {
        text = to_pretty_json(value);
    } catch (const std::exception& e) {
        return error(e.what());
    }
    return save_json_text(dirs, file_name, text);
}

// Callers hold the lock of the collection they save.
Status save_accounts(const DataDirs& dirs, const std::vector<Account>& accounts);
Status save_instances(const DataDirs& dirs, const std::vector<Instance>& instances);
Status save_settings(const DataDirs& dirs, const LauncherSettings& settings);
Status save_servers(const DataDirs& dirs, const std::vector<ServerEntry>& servers);
// "visuals_versions.json": which companion-mod version is installed per game line.
Status save_visuals_state(const DataDirs& dirs, const LocalVisualsState& state);

inline constexpr std::string_view kAccountsFile = "accounts.json";
inline constexpr std::string_view kInstancesFile = "instances.json";
inline constexpr std::string_view kSettingsFile = "settings.json";
inline constexpr std::string_view kServersFile = "servers.json";
inline constexpr std::string_view kVisualsStateFile = "visuals_versions.json";

enum class StoreState {
    loaded,     // the file was read
    missing,    // there was no file: take the default
    set_aside,  // the file could not be read; it now sits under "<name>.corrupt-<time>": take the default
    stuck,      // it could not be read and could not be moved either: take the default, but do not
                // write over the file at start-up
};

template <class T>
struct LoadedStore {
    StoreState state = StoreState::missing;
    std::optional<T> value;  // set when loaded
};

// Reads the whole file and parses it strictly (nothing after the document). A file that exists but
// cannot be read or parsed is renamed aside with one line on the standard error stream, so nothing
// the user had is destroyed.
// No store is this large; a larger file is treated as damaged (set aside) rather than read.
inline constexpr std::uint64_t kMaxStoreBytes = 64u << 20;
Result<std::string> read_store_text(const std::filesystem::path& path);  // error "missing" when absent
StoreState set_store_aside(const std::filesystem::path& path, const Clock& clock, std::string_view reason);

template <class T>
LoadedStore<T> load_store(const DataDirs& dirs, std::string_view file_name, const Clock& clock) {
    const auto path = dirs.root / file_name;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return {StoreState::missing, std::nullopt};
    auto text = read_store_text(path);
    if (!text) return {set_store_aside(path, clock, text.error()), std::nullopt};
    auto parsed = read_json_text<T>(*text);
    if (!parsed) return {set_store_aside(path, clock, parsed.error()), std::nullopt};
    return {StoreState::loaded, std::move(parsed).value()};
}

// The instance a first start creates; created now.
Instance default_instance(const Clock& clock);
// The three saved servers of a first start, in their order.
std::vector<ServerEntry> default_servers();

}  // namespace vorn
