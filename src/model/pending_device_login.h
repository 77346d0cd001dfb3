#pragma once
// A device-code sign-in in progress, keyed by its flow id. Held in memory only; no JSON form.
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace vorn {

struct PendingDeviceLogin {
    std::string device_code;
    std::string user_code;
    std::string verification_uri;
    std::uint64_t interval = 0;  // seconds between polls
    UtcTime expires_at{};

    bool operator==(const PendingDeviceLogin&) const = default;
};

PendingDeviceLogin clone_pending_login(const PendingDeviceLogin& login);

}  // namespace vorn
