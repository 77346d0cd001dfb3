#pragma once
// The Java commands: the runtimes found on this machine, and installing one.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "model/catalogue.h"

namespace vorn {

struct AppState;

Result<std::vector<JavaRuntimeInfo>> list_java_runtimes(AppState& state);
Result<JavaRuntimeInfo> install_java_runtime(AppState& state, std::uint32_t major);

// Sends "java-install-progress" ({"detail","major","progress"}).
void emit_java_install_progress(AppState& state, std::uint32_t major, std::uint32_t percent,
                                const std::string& detail);

}  // namespace vorn
