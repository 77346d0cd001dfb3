/*
 * Holds references into `state`, so a context must not outlive the state it came from.
 */
#include "auth/sign_in_context.h"

#include "lib/app_state.h"

namespace vorn::auth {

SignInContext sign_in_context(AppState& state) {
    return SignInContext{*state.http, state.endpoints(), state.clock(), state.uuids(), state.secrets()};
}

}  // namespace vorn::auth
