#pragma once
// Where an instance's folder lives, and a free folder for a new one.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "platform/uuid_source.h"

namespace vorn {

// The instances folder joined with the sanitised folder name ("instance" when that is empty).
// Touches no file.
std::filesystem::path instance_dir(const DataDirs& dirs, std::string_view folder_name);

// A free folder name for a new instance called `display_name`: the sanitised name ("instance" when
// empty), else the lowest free "-2" ... "-999" suffix, else "-" and six random hexadecimal digits.
// Each candidate is tested under the path instance_dir gives it, and the free one is reserved by
// creating its folder, so simultaneous creations, duplications and imports never share a folder.
std::string unique_instance_folder(const DataDirs& dirs, std::string_view display_name, UuidSource& uuids);

// Puts a complete new instance folder, built in `work` inside the instances folder, in place under a
// free folder name for `display_name` (unique_instance_folder) in one rename; answers that name. On
// failure `work` stays where it is and no other folder is left.
Result<std::string> place_new_instance_folder(const DataDirs& dirs, const std::filesystem::path& work,
                                              std::string_view display_name, UuidSource& uuids);

}  // namespace vorn
