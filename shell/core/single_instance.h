#pragma once
// The name under which the desktop knows the launcher of one data folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace vorn {

// "<identifier>.d<16 hexadecimal digits>": a valid application id of its own for every data folder (by its
// resolved path), so that a second start finds the launcher that uses the same folder and no other.
std::string launcher_application_id(std::string_view identifier, const std::filesystem::path& data_root);

}  // namespace vorn
