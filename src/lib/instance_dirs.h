#pragma once
// Where an instance's folder lives, and a free folder for a new one.
#include <filesystem>
#include <string>
#include <string_view>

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

}  // namespace vorn
