/*
 * Tests the RFC 3339 text helpers: format_rfc3339 writes UTC with a "+00:00" offset and a fraction
 * of 3, 6 or 9 digits, now_rfc3339 reads the clock it is handed, and parse_rfc3339 accepts "Z" or
 * "±hh:mm" offsets and refuses anything else.
 */
#include "model/time_text.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace vorn {
namespace {

using namespace std::chrono;

// Builds a time point from a calendar day plus a span after midnight, cast to the system clock's
// duration so that it converts to UtcTime.
UtcTime at(sys_days day, nanoseconds since_midnight) {
    return time_point_cast<system_clock::duration>(day + since_midnight);
}

TEST(TimeText, WritesUtcWithNumericOffsetAndShortestFraction) {
    const sys_days day = 2026y / March / 1;
    const auto base = hours{12} + minutes{30} + seconds{5};
    struct Case {
        nanoseconds extra;
        const char* text;
    } cases[] = {
        {nanoseconds{0}, "2026-03-01T12:30:05+00:00"},
        {milliseconds{120}, "2026-03-01T12:30:05.120+00:00"},
        {microseconds{1}, "2026-03-01T12:30:05.000001+00:00"},
        {microseconds{123456}, "2026-03-01T12:30:05.123456+00:00"},
        {nanoseconds{7}, "2026-03-01T12:30:05.000000007+00:00"},
        {nanoseconds{999999999}, "2026-03-01T12:30:05.999999999+00:00"},
    };
    // The fraction is written in whole groups of three digits: 120 ms gives ".120", 1 µs gives
    // ".000001", and 7 ns needs all nine.
    for (const auto& c : cases) EXPECT_EQ(format_rfc3339(at(day, base + c.extra)), c.text);
    EXPECT_EQ(format_rfc3339(UtcTime{}), "1970-01-01T00:00:00+00:00");
    // This time lies before the epoch, yet the fraction is still counted forward from the whole
    // second below, so it reads ".500" and not a negative part.
    EXPECT_EQ(format_rfc3339(at(1969y / December / 31, hours{23} + milliseconds{500})),
              "1969-12-31T23:00:00.500+00:00");
}

TEST(TimeText, NowComesFromTheInjectedClock) {
    testing::FixedClock clock(at(2024y / February / 29, hours{1}));
    EXPECT_EQ(now_rfc3339(clock), "2024-02-29T01:00:00+00:00");
}

TEST(TimeText, ParsesOffsetsAndFractions) {
    const UtcTime noon = at(2026y / March / 1, hours{12});
    EXPECT_EQ(parse_rfc3339("2026-03-01T12:00:00+00:00"), noon);
    EXPECT_EQ(parse_rfc3339("2026-03-01T12:00:00Z"), noon);
    // A positive offset means local time runs ahead of UTC, so "14:30+02:30" subtracts to 12:00;
    // "07:00-05:00" adds five hours and also lands on 12:00.
    EXPECT_EQ(parse_rfc3339("2026-03-01T14:30:00+02:30"), noon);
    EXPECT_EQ(parse_rfc3339("2026-03-01T07:00:00-05:00"), noon);
    EXPECT_EQ(parse_rfc3339("2026-03-01T12:00:00.5Z"), noon + milliseconds{500});
    // Digits past the ninth are dropped, not rounded: ".1234567891" keeps 123456789 ns.
    EXPECT_EQ(parse_rfc3339("2026-03-01T12:00:00.1234567891Z"), noon + nanoseconds{123456789});
    // Refused in turn: empty text, a date alone, no offset, 30 February, hour 24, a dot with no
    // digits, an offset without its colon, trailing text, and a one-digit month.
    for (const char* bad : {"", "2026-03-01", "2026-03-01T12:00:00", "2026-02-30T12:00:00Z",
                            "2026-03-01T24:00:00Z", "2026-03-01T12:00:00.Z", "2026-03-01T12:00:00+0000",
                            "2026-03-01T12:00:00Zjunk", "2026-3-01T12:00:00Z"}) {
        EXPECT_FALSE(parse_rfc3339(bad).has_value()) << bad;
    }
}

TEST(TimeText, WrittenTextReadsBack) {
    const UtcTime t = at(2031y / July / 9, hours{3} + nanoseconds{123456789});
    // The nanosecond part survives a write and a read unchanged.
    EXPECT_EQ(parse_rfc3339(format_rfc3339(t)), t);
}

}  // namespace
}  // namespace vorn
