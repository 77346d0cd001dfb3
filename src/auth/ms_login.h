#pragma once
// Microsoft device-code sign-in: `begin_ms_login` asks for a code, `poll_ms_login` makes one token request
// per call and, once the user has signed in, stores the new account, caches its session and makes it active.
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "model/account.h"
#include "model/game_session.h"
#include "model/pending_device_login.h"
#include "model/sign_in_results.h"

namespace vorn {
struct AppState;
}

namespace vorn::auth {

Result<DeviceCodeInfo> begin_ms_login(AppState& state);
Result<LoginPollResult> poll_ms_login(AppState& state, const std::string& flow_id);

// Removes every Microsoft account of `profile_uuid`; the others keep their order.
void drop_same_profile_accounts(std::vector<Account>& accounts, const std::string& profile_uuid);

std::optional<PendingDeviceLogin> clone_pending_login(const PendingDeviceLogin* pending);

}  // namespace vorn::auth
