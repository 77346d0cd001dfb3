#pragma once
// Unicode-aware text helpers shared by the list orders and the name rules.
#include <string>
#include <string_view>

namespace vorn {

// Full Unicode lower-case mapping (root locale; a final capital sigma becomes the final sigma).
std::string unicode_lower(std::string_view utf8);

// Trims characters with the Unicode White_Space property from both ends.
std::string_view trim_unicode_whitespace(std::string_view utf8);

}  // namespace vorn
