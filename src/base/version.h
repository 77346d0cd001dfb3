#pragma once
// The launcher's own version: shown to the page and carried in the update client's user agent.

namespace vorn {

inline constexpr const char* kLauncherVersion = "1.1.0";

}  // namespace vorn
