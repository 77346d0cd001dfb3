#pragma once
// Putting a finished file at a path the player chose, where only a regular file may be replaced.
#include <filesystem>
#include <string>

#include "base/result.h"

namespace vorn {

// Moves the file at `temp` (in the target's folder) to `target` in one rename. `target` must then be
// missing or a regular file: it is looked at without following a link, and what an atomic exchange took
// out of its place is looked at again, so a device, pipe, socket, folder or link found there, even one
// put there at the last moment, stays as it is and the answer is "{shown} is not a regular file"; `temp`
// then stays too. Other failures give the system's text.
Status replace_regular_file(const std::filesystem::path& temp, const std::filesystem::path& target,
                            const std::string& shown);

}  // namespace vorn
