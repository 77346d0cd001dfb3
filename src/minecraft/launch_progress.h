#pragma once
// The "launch-progress" event of a launch.
#include <cstdint>
#include <string_view>

#include "lib/event_sink.h"

namespace vorn {

void emit_launch_progress(EventSink& events, std::string_view instance_id, std::string_view step,
                          std::uint32_t progress, std::string_view detail, std::string_view sub_detail);

}  // namespace vorn
