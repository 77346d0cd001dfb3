/*
 * Packs the instance id, step name, percentage and two detail texts into a LaunchProgressPayload
 * and emits it as compact JSON on "launch-progress".
 */
#include "minecraft/launch_progress.h"

#include "model/event_payloads.h"
#include "model/json_io.h"

namespace vorn {

void emit_launch_progress(EventSink& events, std::string_view instance_id, std::string_view step,
                          std::uint32_t progress, std::string_view detail, std::string_view sub_detail) {
    LaunchProgressPayload payload{std::string(instance_id), std::string(step), progress, std::string(detail),
                                  std::string(sub_detail)};
    events.emit("launch-progress", to_compact_json(payload));
}

}  // namespace vorn
