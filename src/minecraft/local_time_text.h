#pragma once
// Points in time shown to the user or used in folder names: local time, English month names
// whatever the process locale is.
#include <optional>
#include <string>

#include "platform/clock.h"

namespace vorn {

// "20260301-124105" (backup folder names).
std::string local_stamp(UtcTime time);

// "Mar 01, 2026 12:41" (world dates); none when the time has no local form.
std::optional<std::string> local_display_time(UtcTime time);

}  // namespace vorn
