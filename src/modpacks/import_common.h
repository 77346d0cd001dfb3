#pragma once
// What the import jobs share: reading outside JSON, the new record's common fields, and the ending in
// which the record joins the instance list.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "model/instance.h"
#include "model/modrinth_results.h"
#include "platform/work_folder.h"

namespace vorn {

struct AppState;

// The largest index or manifest an import reads.
inline constexpr std::uint64_t kMaxMetadataBytes = 64ull * 1024 * 1024;

// Bytes as JSON text. `document` names them for the player ("modrinth.index.json in pack.mrpack"):
// "{document} is not UTF-8 text", or "{document} is not valid JSON: {parser's fault}" for anything that
// is not one JSON value.
Result<nlohmann::json> parse_json_bytes(std::string_view bytes, std::string_view document);

// Why the archive the player chose cannot be looked at, naming it: "{missing}: {path}" when nothing is
// there, else "Cannot read {path}: {system text}". None when it can be, with `info` filled.
std::optional<std::string> unreachable_archive(const std::filesystem::path& archive, std::string_view missing,
                                               struct stat& info);

// A new record with a fresh id, the creation time, memory of at least 4096 MB and the defaults;
// the caller fills name, folder, versions, loader, source, icon and summary.
Instance new_imported_instance(AppState& state, std::uint32_t default_ram_mb);

// "fabric-0.16.0" and the like, as other launchers write a loader with its version: the loader
// ("fabric", "quilt", "neoforge" or "forge") and the version after the prefix; nothing for other texts.
std::optional<std::pair<std::string, std::string>> split_loader_prefix(const std::string& text);

// Where an import builds its new instance folder before it is put in place under its free folder name
// (place_new_instance_folder): a held, marked work folder ".import~partial-XXXXXX" in the instances
// folder (lib/instance_dirs.h). What interrupted imports left there is removed first.
Result<WorkFolder> make_import_work_folder(const DataDirs& dirs);

// The string at `pointer`, when there is one.
std::optional<std::string> json_string_at(const nlohmann::json& value, const char* pointer);

}  // namespace vorn
