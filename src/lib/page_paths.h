#pragma once
// Paths the page sends to a command, checked whole before any system call sees them: the system ends a
// path at a NUL, so "notes.txt\0.mrpack" would reach "notes.txt", and a relative path would land in
// whatever folder the launcher happens to run in.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorn {

enum class PagePath {
    // A place the player chose in a file dialog (an export target, an archive or folder to import, a
    // file to copy): it must be given, and whole, from "/".
    chosen,
    // A path the player may type in any form the system reads (a Java path may be "java", found on the
    // search path, or empty for the automatic choice): only a NUL is refused.
    typed,
};

// `text` as a path, or the refusal in the player's words. `what` names the argument as the player knows
// it ("export file", "modpack archive", ...), e.g. "The path of the export file holds a NUL character,
// which no file name can hold: /home/a/notes.txt\0.mrpack".
Result<std::filesystem::path> read_page_path(std::string_view what, std::string_view text, PagePath rule);

// A path from the page quoted in a message: lossy UTF-8, a NUL shown as "\0", clipped when huge.
std::string page_path_for_message(std::string_view text);

}  // namespace vorn
