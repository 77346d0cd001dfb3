#pragma once
// The one way a relative path from outside (an archive entry, a path in downloaded metadata, a file
// name sent by the page) is joined under a folder of ours.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vorn {

// Joins `relative` under `base`, splitting it on "/" and "\". Refused (none): an empty path; an
// absolute, rooted ("/x", "\x"), drive ("C:...") or network ("\\host") path; an empty, "." or ".."
// part; ":" anywhere; NUL or another control character; a Windows device name as a part, with or
// without an extension ("con", "NUL.txt", "com1", "LPT9.log"). The result always lies inside `base`.
std::optional<std::filesystem::path> safe_join(const std::filesystem::path& base, std::string_view relative);

// The last component of a name, split at "/" and "\" ("a/b\c.jar" gives "c.jar"; "a/" gives "").
std::string_view last_path_component(std::string_view name);

}  // namespace vorn
