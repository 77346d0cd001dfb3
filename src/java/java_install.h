#pragma once
// Installing an Eclipse Temurin JDK from the Adoptium API into the launcher's runtimes folder.
#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"
#include "model/catalogue.h"

namespace vorn {

struct AppState;

// Progress reports: a percentage (5, rising, 88, 100) and a text for the player.
using JavaInstallProgress = std::function<void(std::uint32_t percent, const std::string& detail)>;

// Reuses a working runtime already in "jdk-<major>", else downloads, verifies and unpacks one.
// Installs of one major run one after the other; the later one then finds the runtime in place.
Result<JavaRuntimeInfo> install_temurin_jdk(AppState& state, std::uint32_t major, const JavaInstallProgress& progress);

// "Downloading Java 21 (10.0 / 100.0 MB)": sizes in MiB with one decimal.
std::string java_download_detail(std::uint32_t major, std::uint64_t bytes, std::uint64_t total);

}  // namespace vorn
