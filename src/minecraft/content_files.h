#pragma once
// An instance's mods, resource packs and shader packs: plain files in the kind's folder of the
// instance folder (lib/content_kinds.h), switched off by the ending ".disabled".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "model/instance_content.h"

namespace vorn {

// The regular files (links followed) whose lower-cased name ends in the kind's ending, possibly
// followed by ".disabled", sorted by display name. A missing or unreadable folder gives none.
std::vector<InstanceFile> list_content_files(const DataDirs& dirs, std::string_view folder_name, std::string_view kind);

// Switches the file on or off by renaming between "x.jar" and "x.jar.disabled" and answers the name
// it has afterwards (also when it already had it). Only the last component of `file_name` counts, split
// at "/" alone (a name on this system). The ending ".disabled" counts in any letter case, as in the
// listing ("x.jar.DISABLED" switches on to "x.jar"). With neither name there the answer is "File not
// found: " and the name. A rename never replaces: when both names exist the answer says so and both
// files stay.
Result<std::string> toggle_content_file(const DataDirs& dirs, std::string_view folder_name, std::string_view kind,
                                        std::string_view file_name, bool enable);

// Deletes that file of the kind's folder; a file that is not there is no error.
Status delete_content_file(const DataDirs& dirs, std::string_view folder_name, std::string_view kind,
                           std::string_view file_name);

// Copies each regular file of `sources` (links followed) into the kind's folder under its own name,
// replacing a file of that name, and answers how many were copied. Each copy is written to a fresh
// file in the folder and renamed over the target, so a link of that name is replaced, never written
// through; a source that already is the target file is left alone and counted. The first failure
// answers its system text naming the file ("Could not copy {source} to {target}: {text}"); earlier
// copies stay.
Result<std::uint64_t> copy_content_files(const DataDirs& dirs, std::string_view folder_name, std::string_view kind,
                                         const std::vector<std::string>& sources);

}  // namespace vorn
