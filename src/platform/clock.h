#pragma once
// Where the system learns the current time. Injected everywhere so tests can pin it.
#include <chrono>

namespace vorn {

// A point in time on the UTC system clock (nanosecond resolution on Linux).
using UtcTime = std::chrono::system_clock::time_point;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual UtcTime now() const = 0;
};

// The real clock.
class SystemClock final : public Clock {
  public:
    UtcTime now() const override;
};

// A process-wide system clock; it holds no state.
const Clock& system_clock();

}  // namespace vorn
