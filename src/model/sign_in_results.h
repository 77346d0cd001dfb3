/*
 * Records returned by the device-code sign-in commands, mapped to JSON through `field`.
 * `DeviceCodeInfo` carries the flow id with the code and URI to show. `LoginPollResult` carries a
 * status text with an optional message and an optional `AccountView`.
 */
#pragma once
// Answers of the device-code sign-in commands.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "model/account.h"
#include "model/json_record.h"

namespace vorn {

// Shares `user_code`, `verification_uri` and `interval` with `PendingDeviceLogin`, but has
// `flow_id` in place of `device_code` and no expiry.
struct DeviceCodeInfo {
    std::string flow_id;
    std::string user_code;
    std::string verification_uri;
    std::uint64_t interval = 0;  // seconds

    bool operator==(const DeviceCodeInfo&) const = default;
};

struct LoginPollResult {
    std::string status;
    std::optional<std::string> message;
    std::optional<AccountView> account;

    bool operator==(const LoginPollResult&) const = default;
};

template <>
struct JsonRecord<DeviceCodeInfo> {
    using D = DeviceCodeInfo;
    static constexpr std::string_view name = "DeviceCodeInfo";
    static constexpr auto fields =
        std::make_tuple(field("flowId", &D::flow_id), field("userCode", &D::user_code),
                        field("verificationUri", &D::verification_uri), field("interval", &D::interval));
};

template <>
struct JsonRecord<LoginPollResult> {
    using L = LoginPollResult;
    static constexpr std::string_view name = "LoginPollResult";
    // The two optional members are listed through `field` like the plain `status` string.
    static constexpr auto fields = std::make_tuple(field("status", &L::status), field("message", &L::message),
                                                   field("account", &L::account));
};

}  // namespace vorn
