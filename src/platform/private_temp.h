#pragma once
// A temporary folder only we can enter: a fresh, unpredictable name with mode 0700, under $TMPDIR
// (else /tmp). Never a fixed name in a shared folder.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace vorn {

// `prefix` starts the folder's name ("vorn-update-"). The caller removes the folder when done.
Result<std::filesystem::path> create_private_temp_dir(std::string_view prefix);

}  // namespace vorn
