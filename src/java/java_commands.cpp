#include "java/java_commands.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "app/command_registry.h"
#include "java/java_install.h"
#include "java/java_runtimes.h"
#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "model/json_io.h"

namespace vorn {

Result<std::vector<JavaRuntimeInfo>> list_java_runtimes(AppState& state) {
    // The scan blocks on folders and probes; the command's task runs on the pool for blocking work.
    try {
        return detect_java_runtimes(state);
    } catch (const std::exception& failure) {
        return error(failure.what());
    }
}

void emit_java_install_progress(AppState& state, std::uint32_t major, std::uint32_t percent,
                                const std::string& detail) {
    // A generic object: its keys come out in alphabetical order (detail, major, progress).
    nlohmann::json payload = nlohmann::json::object();
    payload["detail"] = detail;
    payload["major"] = major;
    payload["progress"] = percent;
    state.events().emit("java-install-progress", to_compact_json(payload));
}

Result<JavaRuntimeInfo> install_java_runtime(AppState& state, std::uint32_t major) {
    return install_temurin_jdk(state, major, [&state, major](std::uint32_t percent, const std::string& detail) {
        emit_java_install_progress(state, major, percent, detail);
    });
}

void register_java_commands(Dispatcher& dispatcher) {
    dispatcher.add("list_java_runtimes", &list_java_runtimes);
    dispatcher.add("install_java_runtime", {"major"}, &install_java_runtime);
}

}  // namespace vorn
