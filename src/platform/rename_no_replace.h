#pragma once
// A rename that never replaces what is already at the target.
#include <filesystem>

namespace vorn {

// rename(2) refusing an existing target (a file, a folder, a link even dangling): false with errno EEXIST
// then, or with the system's error. Where the file system refuses RENAME_NOREPLACE, the target is tested
// first and renamed onto only when free; such renames of this process happen one at a time.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vorn
