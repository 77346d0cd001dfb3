#pragma once
// A ".mrpack" archive turned into a new instance with its folder (not yet in the instance list).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "lib/extraction_guard.h"
#include "model/modrinth_results.h"

namespace vorn {

struct AppState;

struct MrpackImportOptions {
    std::optional<std::string> icon;       // else "modrinth"
    std::optional<std::string> source_id;  // else empty
    std::optional<std::string> summary;    // used when not empty
    // The name used when the index has none, in place of the archive's file stem.
    std::optional<std::string> fallback_name;
    // What the overrides may unpack to.
    ExtractionLimits overrides_limits = kModpackExtraction;
};

// Reads the archive, creates the instance folder, copies the overrides, downloads the listed files
// (at most 10 at once) and reports "import-progress" under its own job id. Uses state.http, state.dirs
// and the events; takes no lock and does not touch the instance list.
Result<ImportResult> import_mrpack(AppState& state, const std::filesystem::path& archive,
                                   std::uint32_t default_ram_mb, const MrpackImportOptions& options = {});

}  // namespace vorn
