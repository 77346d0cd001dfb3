#pragma once
// The running program's own file.
#include <filesystem>
#include <string>

#include "base/result.h"

namespace vorn {

// The path the system reports for this process's executable (/proc/self/exe), or the system's error text.
Result<std::filesystem::path> current_executable_path();

// The file name of this process's executable as text, for messages that name it ("vorn-launcher" for the
// launcher): the last part of current_executable_path(), else the name the program was started under.
std::string current_executable_name();

}  // namespace vorn
