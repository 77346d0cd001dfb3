#pragma once
// Removal of a folder of ours with everything in it, however deep: one folder is open at a time (the
// walk goes down by name and back up through "..", checked against the folder it left), so a tree
// thousands of folders deep is removed under any limit of open files. Links are removed, never followed.
#include <filesystem>
#include <functional>

#include "base/result.h"

namespace vorn {

// Removes `path`: a folder with all in it, anything else as itself; a missing path is no error.
// `entering`, when given, is called with each folder's path as the removal enters it. What cannot be
// removed stays and the removal goes on with the rest; the answer is the first problem's system text.
Status remove_tree(const std::filesystem::path& path,
                   const std::function<void(const std::filesystem::path&)>& entering = {});

}  // namespace vorn
