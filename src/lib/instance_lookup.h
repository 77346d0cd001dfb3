#pragma once
// The look-up every instance command starts with: the first record with that id, copied, with the
// instances lock released before any file work.
#include <string_view>

#include "base/result.h"
#include "model/instance.h"

namespace vorn {

struct AppState;

// A copy of the whole record, or "Instance not found".
Result<Instance> find_instance_copy(AppState& state, std::string_view instance_id);

// Only the record's folder name, or "Instance not found".
Result<std::string> find_instance_folder_name(AppState& state, std::string_view instance_id);

}  // namespace vorn
