#pragma once
// The one way a relative path from outside (an archive entry, a path in downloaded metadata, a file
// name sent by the page) is joined under a folder of ours.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vorn {

// What separates the parts of a path from outside.
enum class PathSeparators {
    // Archive entries and paths in downloaded metadata, written on any system: "/" and "\".
    portable,
    // Names of the player's own files and folders sent by the page, names on this system: "/" only
    // ("\" is an ordinary character of a Linux file name).
    local,
};

// Joins `relative` under `base`, splitting it at the separators given. Refused (none): an empty path;
// an absolute, rooted ("/x", and "\x" when "\" separates), drive ("C:...") or network ("\\host") path;
// an empty, "." or ".." part; ":" anywhere; NUL or another control character; a Windows device name
// as a part, with or without an extension ("con", "NUL.txt", "com1", "LPT9.log"). The result always
// lies inside `base`.
std::optional<std::filesystem::path> safe_join(const std::filesystem::path& base, std::string_view relative,
                                               PathSeparators separators = PathSeparators::portable);

// The last component of a name ("a/b\c.jar" gives "c.jar" when portable, "b\c.jar" when local;
// "a/" gives "").
std::string_view last_path_component(std::string_view name,
                                     PathSeparators separators = PathSeparators::portable);

}  // namespace vorn
