#pragma once
// Replacing the launcher's executable with a staged one: a launcher cannot safely overwrite the file it
// runs from, so a small script waits for it to exit, swaps the files and starts the new launcher.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "platform/process.h"

namespace vorn {

// The script's constant text. It takes the launcher's process id, the staged file and the launcher's
// executable as its three arguments; no path is ever part of the text.
std::string_view self_replace_script();

// Writes the script (created exclusively, 0700) into a fresh private folder and starts it with /bin/sh in
// its own session; does not wait. Errors: "Cannot resolve current {executable's file name} path: {}",
// "Failed writing launcher updater script: {}", "Failed launching self-updater: {}".
Status start_self_replace(ProcessStarter& processes, const std::filesystem::path& staged);

// The same with the launcher's pid and executable given (the script is written and started as above).
Status start_self_replace(ProcessStarter& processes, const std::filesystem::path& staged, pid_t pid,
                          const std::filesystem::path& current);

}  // namespace vorn
