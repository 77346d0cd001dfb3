// Placeholders until runtime detection and installation land.
#include "java/java_install.h"
#include "java/java_runtimes.h"

namespace vorn {

// Gives 21 for any game version.
std::uint32_t required_java_major(std::string_view) { return 21; }

Result<JavaRuntimeInfo> resolve_java_for_launch(AppState&, std::string_view, std::string_view) {
    // Fails on every call without scanning or probing.
    return error("Java runtime detection is not available in this build.");
}

Result<JavaRuntimeInfo> install_temurin_jdk(AppState&, std::uint32_t, const JavaInstallProgress&) {
    // Fails without downloading; the progress callback is never called.
    return error("Java installation is not available in this build.");
}

}  // namespace vorn
