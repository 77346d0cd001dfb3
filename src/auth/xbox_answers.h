#pragma once
// Request bodies and answer readers of the Xbox Live, XSTS and game-services login. No requests here.
// The site name and the relying parties are values the services check themselves, so they stay the real
// ones whatever origin the requests go to.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "auth/service_json.h"
#include "base/result.h"
#include "model/account.h"

namespace vorn::auth {

inline constexpr std::string_view kXboxSiteName = "user.auth.xboxlive.com";
inline constexpr std::string_view kXboxRelyingParty = "http://auth.xboxlive.com";
inline constexpr std::string_view kMinecraftRelyingParty = "rp://api.minecraftservices.com/";

inline constexpr std::string_view kXboxAuthFailed =
    "Xbox Live authentication failed — ensure this Microsoft account has an Xbox profile.";
inline constexpr std::string_view kXstsFailed = "XSTS authorization failed.";
inline constexpr std::string_view kNoXboxProfile =
    "This Microsoft account does not have an Xbox profile yet. "
    "Sign in once at https://www.xbox.com/live to create one.";
inline constexpr std::string_view kChildAccount =
    "This is a child Microsoft account and needs parental approval in an Xbox family group.";
inline constexpr std::string_view kNoMinecraftAccessToken = "Minecraft login did not return an access_token";
inline constexpr std::string_view kDoesNotOwnGame =
    "This Microsoft account does not own Minecraft: Java Edition (no profile found).";

// One try of the Xbox Live user authentication.
struct XboxAuthAttempt {
    Json body;
    std::optional<std::string> contract_version;  // sent as "x-xbl-contract-version" when present
};

// The four attempts, in the order they are tried; `device_id` is a hyphenated version-4 UUID.
std::vector<XboxAuthAttempt> xbox_auth_attempts(std::string_view ms_access, std::string_view device_id);

// The user token of an Xbox Live answer: a non-empty "Token" string.
std::optional<std::string> read_xbox_user_token(const Json& answer);

// XSTS contract versions, tried in this order; none means the header is left out.
inline const std::vector<std::optional<std::string>> kXstsContractVersions = {"2", "1", std::nullopt};

Json xsts_body(std::string_view user_token);

struct XstsToken {
    std::string token;
    std::string user_hash;  // may be empty; the caller fails then
};
struct XstsTryNext {};

// One XSTS answer: a refusal that ends the step (an unsigned "XErr"), a token that ends the loop,
// or nothing decisive.
Result<std::variant<XstsTryNext, XstsToken>> read_xsts_answer(const Json& answer);

Json minecraft_login_body(std::string_view user_hash, std::string_view xsts_token);

struct MinecraftLogin {
    std::string access_token;
    std::int64_t lifetime_seconds = 3600;  // clamped
};
Result<MinecraftLogin> read_minecraft_login(const Json& answer);

struct MinecraftProfile {
    std::string id;
    std::string name;
    std::string skin_url;
    std::string cape_url;
    std::vector<CapeInfo> capes;
};
MinecraftProfile read_minecraft_profile(const Json& answer);

// One element of a profile's "capes"; never fails.
CapeInfo cape_from_json(const Json& element);

// The capes of an answer whose "capes" is an array, else none.
std::vector<CapeInfo> capes_from_answer(const Json& answer);

// The url of the first active cape, else the empty text.
std::string active_cape_url(const std::vector<CapeInfo>& capes);

}  // namespace vorn::auth
