/*
 * The real Clock: reads the system time, with one shared instance.
 */
#include "platform/clock.h"

namespace vorn {

UtcTime SystemClock::now() const {
    return std::chrono::system_clock::now();
}

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace vorn
