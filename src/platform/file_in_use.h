#pragma once
// Telling a file a running program holds from other reasons a rename or removal fails.
#include <cerrno>

namespace vorn {

// Whether a failed rename or removal was stopped by a program holding the file: the only case in which
// closing the game helps (on Linux an open file is renamed and deleted like any other).
inline bool held_by_running_program(int code) { return code == EBUSY || code == ETXTBSY; }

}  // namespace vorn
