#pragma once
// Content kinds as the front end names them ("mod", "resourcepack", "shaderpack") and the instance
// subfolder each lives in. Compared exactly; any other kind text means mods.
#include <string_view>

namespace vorn {

// "mods", "resourcepacks" or "shaderpacks".
std::string_view content_kind_folder(std::string_view kind);

// The file ending a listing keeps for the kind, in lower case: ".jar" for "mod", ".zip" for every
// other kind (also those that map to "mods").
std::string_view content_kind_ending(std::string_view kind);

}  // namespace vorn
