#pragma once
#include "shell/core/assets.h"

namespace vorn {

// The front end's built files (ui/dist), compressed into the executable at build time.
AssetTable embedded_front_end();

}  // namespace vorn
