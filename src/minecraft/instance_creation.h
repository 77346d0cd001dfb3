#pragma once
// A new, empty instance from what the user entered.
#include "base/result.h"
#include "model/instance.h"

namespace vorn {

struct AppState;

// Chooses and reserves a free folder, creates its standard subfolders, builds the record, installs
// the companion mod when it was asked for and suits the instance, then appends the record and saves
// the list. A failed save answers its text; the record stays in memory and reaches the file with the
// next save.
Result<Instance> create_instance(AppState& state, CreateInstanceInput input);

}  // namespace vorn
