#pragma once
// The companion mod's command: switching it on or off for one instance.
#include <string>

#include "base/result.h"
#include "model/instance.h"

namespace vorn {

struct AppState;

// Brings the instance's mods folder in line with `enabled` and answers the stored record, which changes
// only in `vornVisuals` (and in its loader, switched to Fabric when the mod needs it).
Result<Instance> set_instance_vorn_visuals(AppState& state, std::string instance_id, bool enabled);

}  // namespace vorn
