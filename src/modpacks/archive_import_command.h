#pragma once
// The command that imports a modpack archive picked on disk: a ".mrpack" or a CurseForge zip.
#include <filesystem>
#include <string>

#include "base/result.h"
#include "model/modrinth_results.h"

namespace vorn {

struct AppState;

// True for a ".mrpack" (by its lower-cased name, else by a root "modrinth.index.json"); anything else,
// unreadable files included, is taken for a CurseForge zip.
bool is_mrpack_archive(const std::filesystem::path& path);

// Imports the archive (its path checked first as a place the player chose, lib/page_paths.h) and appends the new instance to the list, saving "instances.json". A failed
// ".mrpack" import is never retried as a CurseForge zip.
Result<ImportResult> import_modpack_archive(AppState& state, std::string file_path);

}  // namespace vorn
