#pragma once
// Protection of small secrets (refresh tokens) for the current user, so that a copied data folder
// does not give away the tokens in it.
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorn {

class SecretProtector {
  public:
    virtual ~SecretProtector() = default;
    // Opaque protected bytes for `plain`; only `unprotect` of the same user gives them back.
    // The error text says why (for the log), never what the secret was.
    virtual Result<std::string> protect(std::string_view plain) const = 0;
    // The plain bytes, or an error when the blob was damaged, forged or protected for someone else.
    virtual Result<std::string> unprotect(std::string_view blob) const = 0;
};

}  // namespace vorn
