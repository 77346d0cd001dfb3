#pragma once
// Importing another launcher's instance folder (CurseForge, Modrinth or Prism), or any game folder.
#include <filesystem>
#include <string>

#include "base/result.h"
#include "model/modrinth_results.h"

namespace vorn {

struct AppState;

// What the folder's metadata says before anything is copied.
struct DetectedInstance {
    std::string name;
    std::string mc_version = "1.21.4";
    std::string loader = "fabric";
    std::string loader_version;
    std::string label = "imported";  // "curseforge", "modrinth" or "imported"
    std::filesystem::path game_dir;
};

// Reads the first metadata file found ("minecraftinstance.json", "profile.json", "instance.cfg").
DetectedInstance detect_instance_folder(const std::filesystem::path& folder);

// The command: checks the path as a place the player chose (lib/page_paths.h), detects, looks up a missing Fabric or Quilt loader version, copies "mods", "config",
// "resourcepacks", "shaderpacks", "saves" and "options.txt" (regular files only; the source is only read),
// then appends the new instance and saves "instances.json". The warnings name what was left out and why
// (links, special files, what could not be read, folders nested too deep) or copied as it changed.
Result<ImportResult> import_instance_folder(AppState& state, std::string folder_path);

}  // namespace vorn
