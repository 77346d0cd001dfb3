/*
 * Formats and parses RFC 3339 timestamps. `format_rfc3339` always writes UTC with a "+00:00"
 * suffix, using the shortest exact fraction of 3, 6 or 9 digits. `parse_rfc3339` accepts a strict
 * fixed-width form with a 'Z' or a ±hh:mm offset and converts the result to UTC.
 */
#include "model/time_text.h"

#include <cstdio>

namespace vorn {
namespace {

using namespace std::chrono;

// Reads exactly `count` ASCII digits starting at `pos`. The bounds are checked before any byte is
// read, and `out` is left untouched on failure.
bool read_digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::string format_rfc3339(UtcTime time) {
    // `floor` rather than a cast, so that times before the epoch still get the right day and a
    // non-negative time of day.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{duration_cast<nanoseconds>(time - day)};
    const long long nanos = clock.subseconds().count();

    char buffer[64];
    int length =
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                      static_cast<int>(clock.seconds().count()));
    std::string out(buffer, static_cast<std::size_t>(length));
    // The fraction is omitted when it is zero. For example, 250'000'000 ns gives ".250" and
    // 1'500'000 ns gives ".001500".
    if (nanos != 0) {
        if (nanos % 1'000'000 == 0) {
            length = std::snprintf(buffer, sizeof buffer, ".%03lld", nanos / 1'000'000);
        } else if (nanos % 1'000 == 0) {
            length = std::snprintf(buffer, sizeof buffer, ".%06lld", nanos / 1'000);
        } else {
            length = std::snprintf(buffer, sizeof buffer, ".%09lld", nanos);
        }
        out.append(buffer, static_cast<std::size_t>(length));
    }
    out += "+00:00";
    return out;
}

std::string now_rfc3339(const Clock& clock) {
    return format_rfc3339(clock.now());
}

std::optional<UtcTime> parse_rfc3339(std::string_view text) {
    int y, mo, d, h, mi, s;
    // The year read proves there are 4 bytes, and the size check proves there are 19. Both must
    // come before `text[4]` and the fixed positions up to 18 are indexed.
    if (!read_digits(text, 0, 4, y) || text.size() < 19 || text[4] != '-' || !read_digits(text, 5, 2, mo) ||
        text[7] != '-' || !read_digits(text, 8, 2, d) || (text[10] != 'T' && text[10] != 't') ||
        !read_digits(text, 11, 2, h) || text[13] != ':' || !read_digits(text, 14, 2, mi) || text[16] != ':' ||
        !read_digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Rejects impossible dates such as February 30 and any leap second of 60.
    if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

    std::size_t pos = 19;
    long long nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const std::size_t start = pos;
        // The first fraction digit is worth 10^8 ns, so ".5" gives 500'000'000. After nine digits
        // `scale` reaches 0, and any further digits are accepted but add nothing.
        long long scale = 100'000'000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            nanos += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A '.' with no digits after it is rejected.
        if (pos == start) return std::nullopt;
    }

    // An offset or 'Z' is required; a time with no zone is rejected.
    if (pos >= text.size()) return std::nullopt;
    int offset_minutes = 0;
    const char sign = text[pos];
    if (sign == 'Z' || sign == 'z') {
        ++pos;
    } else if (sign == '+' || sign == '-') {
        int oh, om;
        // The digit read proves the bytes up to `pos + 2` exist, and the size test guards
        // `text[pos + 3]`.
        if (!read_digits(text, pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
            !read_digits(text, pos + 4, 2, om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        // For example, "-05:30" gives -330 minutes, and subtracting it below turns 10:00 local
        // time into 15:30 UTC.
        offset_minutes = (oh * 60 + om) * (sign == '-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    // Any text after the zone is rejected.
    if (pos != text.size()) return std::nullopt;

    const auto local = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{nanos};
    // `time_point_cast` truncates any precision below the system clock's tick.
    return time_point_cast<system_clock::duration>(local - minutes{offset_minutes});
}

}  // namespace vorn
