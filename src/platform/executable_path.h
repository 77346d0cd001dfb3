#pragma once
// The running program's own file.
#include <filesystem>

#include "base/result.h"

namespace vorn {

// The path the system reports for this process's executable (/proc/self/exe), or the system's error text.
Result<std::filesystem::path> current_executable_path();

}  // namespace vorn
