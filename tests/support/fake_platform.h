#pragma once
// Predictable clock and UUIDs for tests.
#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "platform/uuid_source.h"

namespace vorn::testing {

// Always answers the time it was given (change it with set()).
class FixedClock final : public Clock {
  public:
    explicit FixedClock(UtcTime time = UtcTime{}) : time_(time) {}
    UtcTime now() const override { return time_; }
    void set(UtcTime time) { time_ = time; }

  private:
    UtcTime time_;
};

// Counts up: the n-th UUID (from 1) holds n in its last eight bytes, version and variant bits set.
class CountingUuidSource final : public UuidSource {
  public:
    Uuid next() override {
        std::uint64_t n = ++count_;
        Uuid id;
        for (int i = 15; i >= 8; --i, n >>= 8) id.bytes[i] = static_cast<std::uint8_t>(n & 0xff);
        id.bytes[6] = 0x40;
        id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);
        return id;
    }

  private:
    std::atomic<std::uint64_t> count_{0};
};

}  // namespace vorn::testing
