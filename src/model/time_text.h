#pragma once
// Points in time as the system stores them: RFC 3339 text in UTC with the offset "+00:00".
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace vorn {

// "2026-03-01T12:30:05+00:00"; the fraction of a second only when it is not zero, with 3 digits for
// whole milliseconds, 6 for whole microseconds, else 9.
std::string format_rfc3339(UtcTime time);

// The clock's current time in that form.
std::string now_rfc3339(const Clock& clock);

// Reads any RFC 3339 date-time ("Z" or a numeric offset, any number of fraction digits, of which
// nanoseconds are kept). None for text that is not one.
std::optional<UtcTime> parse_rfc3339(std::string_view text);

}  // namespace vorn
