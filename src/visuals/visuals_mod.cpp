#include "visuals/visuals_mod.h"

#include <charconv>
#include <cstdint>

#include "lib/text_case.h"

namespace vorn {

std::optional<std::string> jar_for_mc_version(std::string_view mc_version) {
    const std::string trimmed(trim_unicode_whitespace(mc_version));
    if (trimmed == "1.21.11") return "VornVisuals-1.21.11.jar";
    std::string_view first = std::string_view(trimmed).substr(0, trimmed.find('.'));
    if (first.starts_with('+')) first.remove_prefix(1);
    if (first.empty() || first.front() < '0' || first.front() > '9') return std::nullopt;
    std::uint32_t major = 0;
    auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), major);
    if (ec != std::errc() || end != first.data() + first.size()) return std::nullopt;
    if (major >= 26) return "VornVisuals-26.x.jar";
    return std::nullopt;
}

Status install_visuals_mod(const HttpClient&, const DataDirs&, const Instance&, bool) {
    // The companion mod's files are not installed yet; creation and launch carry on without them.
    return error("Vorn Visuals is not available in this build.");
}

}  // namespace vorn
