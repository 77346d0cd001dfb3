#pragma once
// Writing a whole buffer to a descriptor: short writes go on where they stopped, an interrupted call is
// made again, and a failure is the system's text.
#include <string_view>

#include "base/result.h"

namespace vorn {

Status write_all(int fd, std::string_view data);

}  // namespace vorn
