/*
 * Helpers the import jobs share, none of them holding state of its own: a JSON reader that checks
 * UTF-8 before parsing, a stat wrapper that turns errno into a reason the player can read, a seed
 * for new records that takes its id and time from the app state, and small readers for JSON
 * pointers and loader texts.
 */
#include "modpacks/import_common.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "base/utf8.h"
#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "lib/stores.h"
#include "model/ids.h"
#include "model/time_text.h"
#include "platform/own_files.h"

namespace vorn {

Result<WorkFolder> make_import_work_folder(const DataDirs& dirs) {
    return make_new_instance_work_folder(dirs, kImportWorkPrefix);
}

Result<nlohmann::json> parse_json_bytes(std::string_view bytes, std::string_view document) {
    // Every byte is checked with utf8_step before the parser runs, so one bad byte anywhere
    // reports the UTF-8 fault and never a JSON one.
    for (std::size_t at = 0; at < bytes.size();) {
        auto step = utf8_step(bytes, at);
        if (!step.valid) return error(std::string(document) + " is not UTF-8 text");
        at += step.length;
    }
    auto value = nlohmann::json::parse(bytes, nullptr, false);
    if (!value.is_discarded()) return value;
    std::string fault = "it is not one JSON value";
    // The parse without exceptions gives no reason, so a failed input is parsed a second time only
    // to catch the parser's message; if no such exception comes, the default fault stays.
    try {
        auto again = nlohmann::json::parse(bytes);
        (void)again;
    } catch (const nlohmann::json::exception& e) {
        fault = json_parse_fault(e.what());
    }
    return error(std::string(document) + " is not valid JSON: " + fault);
}

std::optional<std::string> unreachable_archive(const std::filesystem::path& archive, std::string_view missing,
                                               struct stat& info) {
    if (::stat(archive.c_str(), &info) == 0) return std::nullopt;
    const int code = errno;
    const std::string shown = utf8_lossy(archive.native());
    // ENOTDIR also counts as nothing there, as when one part of the path is a file.
    if (code == ENOENT || code == ENOTDIR) return std::string(missing) + ": " + shown;
    return "Cannot read " + shown + ": " + std::strerror(code);
}

Instance new_imported_instance(AppState& state, std::uint32_t default_ram_mb) {
    Instance instance;
    instance.id = new_instance_id(state.uuids());
    // 4096 is a floor: a default of 2048 gives 4096, while 8192 stays 8192.
    instance.ram_mb = std::max<std::uint32_t>(default_ram_mb, 4096);
    instance.jvm_preset = "velgar";
    instance.resolution = "1920x1080";
    instance.created_at = format_rfc3339(state.clock().now());
    return instance;
}

std::optional<std::string> json_string_at(const nlohmann::json& value, const char* pointer) {
    try {
        auto ptr = nlohmann::json::json_pointer(pointer);
        // A malformed pointer, such as one without its leading "/", throws when it is built and,
        // like any other JSON error here, gives none, as does a value that is not a string.
        if (!value.contains(ptr)) return std::nullopt;
        const auto& found = value.at(ptr);
        if (found.is_string()) return found.get<std::string>();
    } catch (const nlohmann::json::exception&) {
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> split_loader_prefix(const std::string& text) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> prefixes{{
        {"fabric-", "fabric"},
        {"quilt-", "quilt"},
        {"neoforge-", "neoforge"},
        {"forge-", "forge"},
    }};
    // Matching is case-sensitive and uses the first prefix that fits: "forge-47.2.0" gives
    // ("forge", "47.2.0"), "Fabric-0.16" gives none, and a bare "quilt-" gives ("quilt", "").
    for (const auto& [prefix, loader] : prefixes) {
        if (text.starts_with(prefix)) return std::pair{std::string(loader), text.substr(prefix.size())};
    }
    return std::nullopt;
}

}  // namespace vorn
