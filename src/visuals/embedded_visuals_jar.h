#pragma once
// The 26.x companion-mod archive, built into the program (the build zips it from resources/).
#include <string_view>

namespace vorn {

// The archive's bytes, written out unchanged, never unpacked.
std::string_view embedded_visuals_jar();

}  // namespace vorn
