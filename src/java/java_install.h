#pragma once
// Installing an Eclipse Temurin JDK from the Adoptium API into the launcher's runtimes folder.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "model/catalogue.h"

namespace vorn {

struct AppState;

// Progress reports: a percentage (5, rising, 88, 100) and a text for the player.
using JavaInstallProgress = std::function<void(std::uint32_t percent, const std::string& detail)>;

// A Java download ends when no byte has arrived for this long; one that still moves is never cut off.
inline constexpr std::chrono::seconds kJavaDownloadStallTimeout{60};

// Reuses a working runtime already in "jdk-<major>", else downloads, verifies and unpacks one. The
// archive is unpacked into a work folder beside the target (".jdk-<major>.partial-XXXXXX") that takes
// the target's place in one rename once complete, so an interrupted install never looks like a runtime;
// work folders left by interrupted installs of that major are removed first.
// Installs of one major run one after the other; the later one then finds the runtime in place.
Result<JavaRuntimeInfo> install_temurin_jdk(AppState& state, std::uint32_t major, const JavaInstallProgress& progress,
                                            std::chrono::seconds stall_limit = kJavaDownloadStallTimeout);

// Whether a folder of the runtimes folder is one of the installer's work folders (never a runtime).
bool is_java_install_work_folder(std::string_view name);

// "Downloading Java 21 (10.0 / 100.0 MB)": sizes in MiB with one decimal.
std::string java_download_detail(std::uint32_t major, std::uint64_t bytes, std::uint64_t total);

}  // namespace vorn
