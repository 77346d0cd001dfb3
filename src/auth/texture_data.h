#pragma once
// Pure helpers of the skin and cape commands.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace vorn::auth {

// Skin and cape images are a few kilobytes; anything near this is not a texture.
inline constexpr std::size_t kMaxTextureBytes = 4 * 1024 * 1024;

// "data:image/png;base64," followed by the standard, padded Base64 of `body`, whatever it holds.
std::string texture_data_url(std::string_view body);

// True for an absolute http or https address (scheme compared without regard to case).
bool is_web_url(std::string_view url);

// `bytes` as UTF-8 text, each maximal invalid subsequence replaced by U+FFFD (lib/utf8.h).
using vorn::utf8_lossy;

}  // namespace vorn::auth
