#pragma once
// What a launch needs to start the game as a player. Held in memory only; no JSON form.
#include <string>

#include "platform/clock.h"

namespace vorn {

struct GameSession {
    std::string username;
    std::string uuid;
    std::string access_token;  // "0" for an offline account
    UtcTime expires_at{};
    bool is_microsoft = false;

    bool operator==(const GameSession&) const = default;
};

}  // namespace vorn
