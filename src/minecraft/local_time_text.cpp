/*
 * Converts a UTC time to the local calendar with localtime_r, then formats it either as a sortable
 * stamp or as an English display date. Both formats share to_local.
 */
#include "minecraft/local_time_text.h"

#include <cstdio>
#include <ctime>

namespace vorn {
namespace {

std::optional<std::tm> to_local(UtcTime time) {
    // Whole seconds, rounded down also before 1970.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // localtime_r writes into the local struct, not a shared static result.
    if (::localtime_r(&t, &local) == nullptr) return std::nullopt;
    return local;
}

}  // namespace

std::string local_stamp(UtcTime time) {
    auto local = to_local(time);
    // A time with no local form still yields a stamp of the same shape, all zeros.
    if (!local) return "00000000-000000";
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", local->tm_year + 1900, local->tm_mon + 1,
                  local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
    return text;
}

std::optional<std::string> local_display_time(UtcTime time) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto local = to_local(time);
    // The month is range-checked because it indexes the month names table.
    if (!local || local->tm_mon < 0 || local->tm_mon > 11) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d, %04d %02d:%02d", months[local->tm_mon], local->tm_mday,
                  local->tm_year + 1900, local->tm_hour, local->tm_min);
    return text;
}

}  // namespace vorn
