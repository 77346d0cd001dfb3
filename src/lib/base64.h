#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" completion, no line breaks).
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorn {

std::string encode_base64(std::string_view bytes);

// Accepts only what a canonical encoder writes: the 64 symbols, "=" completion exactly where it
// belongs, and zero bits after the data in the last symbol. Errors are the decoder's messages:
// "Invalid symbol {byte}, offset {pos}.", "Invalid input length: {n}",
// "Invalid last symbol {byte}, offset {pos}." and "Invalid padding".
Result<std::string> decode_base64_strict(std::string_view text);

}  // namespace vorn
