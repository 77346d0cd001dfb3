#pragma once
// Finding Java runtimes on this machine and choosing one for a game version.
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "model/catalogue.h"

namespace vorn {

struct AppState;

// The Java major a game version needs: 8, 17, 21 or 25.
std::uint32_t required_java_major(std::string_view mc_version);

// The runtime a launch uses: the instance's own Java path when it probes, else the best detected
// runtime of at least the required major. Blocking (scans and probes).
Result<JavaRuntimeInfo> resolve_java_for_launch(AppState& state, std::string_view mc_version,
                                                std::string_view explicit_java_path);

}  // namespace vorn
