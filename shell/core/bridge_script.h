#pragma once
// The scripts the shell injects into the page: the page-facing API in the page's own world, and the
// relay that alone can reach the native message handler, in a world of its own.
#include <string_view>

namespace vorn {

inline constexpr std::string_view kBridgeWorld = "vorn-bridge";
inline constexpr std::string_view kBridgeHandler = "vorn";

// Defines window.__VORN_NATIVE__ (invoke, shell, listen); see docs/architecture.md.
std::string_view page_api_script();
// Forwards the page's calls to the native handler and defines __vornDeliver(messages) for the native side.
std::string_view relay_script();

}  // namespace vorn
