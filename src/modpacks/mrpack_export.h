#pragma once
// Writing an instance as a ".mrpack" archive, and the command that does it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "model/instance.h"

namespace vorn {

struct AppState;

// Writes the index and every regular file of the instance folder's "mods", "config", "resourcepacks"
// and "shaderpacks" as "overrides/..." entries (Deflate, dated 1980-01-01 00:00:00). The archive is built
// in a temporary file beside the output (".vorn-export-XXXXXX", one file at any time; the next export
// into that folder removes one an interruption left) and renamed over it at the end; on any error the
// output is left as it was. Answers the number of override entries. Refused before anything is written:
// an output no file can be made at, naming it: "Cannot export to {outputPath}: {why}" (it ends in "/",
// its folder is missing or is no folder, the name is too long...), which is also the form of any later
// failure to write it; an output that is one of the launcher's own places (`is_launcher_own_path` of lib/own_paths.h, with
// `private_folders`): "Vorn Launcher keeps its own files there; choose another place for the export.";
// an output that exists and is not a regular file (a device, pipe, socket, folder or any link):
// "{outputPath} is not a regular file" (looked at again when the archive takes its place); a file whose
// name the archive cannot carry back unchanged: "Cannot export {path}: ..." (not UTF-8, a "", or a
// path the import would not place). A file that cannot be read: "Cannot read {path}: {text}".
Result<std::uint64_t> write_mrpack(const DataDirs& dirs, const Instance& instance,
                                   const std::string& output_path,
                                   const std::vector<std::filesystem::path>& private_folders = {});

// The command: the output path checked as a place the player chose (lib/page_paths.h), the instance
// looked up by id ("Instance not found"), then write_mrpack, with the token key's folder kept private too.
Result<std::uint64_t> export_mrpack(AppState& state, std::string instance_id, std::string output_path);

}  // namespace vorn
