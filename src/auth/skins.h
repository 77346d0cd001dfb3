#pragma once
// Skin and cape images as data URLs for the page, and choosing which cape the profile shows.
#include <string>

#include "base/result.h"
#include "model/account.h"

namespace vorn {
struct AppState;
}

namespace vorn::auth {

// The skin image of the account, or its cape image when `kind` is exactly "cape".
Result<std::string> get_account_texture(AppState& state, const std::string& account_id,
                                        const std::string& kind);

// Makes `cape_id` the profile's active cape ("" or "none" hides it) and stores the capes it answers.
Result<AccountView> equip_cape(AppState& state, const std::string& account_id, const std::string& cape_id);

}  // namespace vorn::auth
