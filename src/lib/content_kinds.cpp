/*
 * Maps a front-end content kind to its instance subfolder and listing file ending by exact text
 * comparison.
 */
#include "lib/content_kinds.h"

namespace vorn {

std::string_view content_kind_folder(std::string_view kind) {
    if (kind == "resourcepack") return "resourcepacks";
    if (kind == "shaderpack") return "shaderpacks";
    return "mods";
}

std::string_view content_kind_ending(std::string_view kind) { return kind == "mod" ? ".jar" : ".zip"; }

}  // namespace vorn
