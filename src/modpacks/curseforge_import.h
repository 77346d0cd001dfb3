#pragma once
// CurseForge modpack zips ("manifest.json" plus an overrides folder) turned into a new instance.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "lib/extraction_guard.h"
#include "model/modrinth_results.h"

namespace vorn {

struct AppState;

struct CurseForgeFileRef {
    std::uint64_t project_id = 0;
    std::uint64_t file_id = 0;
};

// Reads the manifest, creates the instance folder, copies the overrides and resolves and downloads
// every referenced file (at most 6 at once), reporting "import-progress". `api_key` is already trimmed;
// empty means the project-files service alone. Does not touch the instance list.
Result<ImportResult> import_curseforge_zip(AppState& state, const std::filesystem::path& archive,
                                           const std::string& api_key, std::uint32_t default_ram_mb,
                                           const ExtractionLimits& overrides_limits = kModpackExtraction);

// `name` when given, else the archive's file stem, else "CurseForge Pack".
std::string default_curseforge_pack_name(const std::optional<std::string>& name,
                                         const std::filesystem::path& archive);

// The loader and its version from "minecraft"."modLoaders": the primary element (else the first) with an
// "id" of "fabric-", "quilt-", "neoforge-" or "forge-" and the version; ("vanilla", "") otherwise.
std::pair<std::string, std::string> curseforge_loader(const nlohmann::json& mod_loaders);

// A reference when the element is an object whose "projectID" and "fileID" are non-negative integers.
std::optional<CurseForgeFileRef> curseforge_file_ref(const nlohmann::json& element);

// The CDN address of a file: "/files/{id / 1000}/{id % 1000}/{percent-encoded name}" on `cdn_base`.
std::string curseforge_cdn_url(const std::string& cdn_base, std::uint64_t file_id,
                               const std::string& file_name);

}  // namespace vorn
