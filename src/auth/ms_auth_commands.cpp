// The Microsoft sign-in, skin and cape commands.
#include "auth/game_session.h"
#include "auth/ms_login.h"
#include "auth/skins.h"
#include "app/command_registry.h"
#include "lib/dispatcher.h"

namespace vorn {

// The name lists match each handler's parameters after the state, in order; begin_ms_login takes
// only the state.
void register_ms_auth_commands(Dispatcher& dispatcher) {
    dispatcher.add("begin_ms_login", &auth::begin_ms_login);
    dispatcher.add("poll_ms_login", {"flowId"}, &auth::poll_ms_login);
    dispatcher.add("get_account_texture", {"accountId", "kind"}, &auth::get_account_texture);
    dispatcher.add("equip_cape", {"accountId", "capeId"}, &auth::equip_cape);
}

}  // namespace vorn
