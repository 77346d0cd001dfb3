#pragma once
// Conversion between a plain refresh token and the text stored in an account's refreshEncrypted.
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/secret_protector.h"

namespace vorn {

// The stored text: the protected bytes in standard Base64. The empty token stays empty.
Result<std::string> protect_secret(const SecretProtector& protector, std::string_view token);

// The plain token back from its stored text. The empty text stays empty.
Result<std::string> unprotect_secret(const SecretProtector& protector, std::string_view stored);

// Checks that `bytes` are UTF-8; the error names the bad sequence as the token readers expect:
// "invalid utf-8 sequence of {n} bytes from index {i}" or "incomplete utf-8 byte sequence from index {i}".
Result<Unit> check_utf8(std::string_view bytes);

}  // namespace vorn
