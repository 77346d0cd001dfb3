#pragma once
// Stored accounts ("accounts.json"), their capes, and the view of an account that the front end sees.
#include <string>
#include <tuple>
#include <vector>

#include "model/json_record.h"

namespace vorn {

struct CapeInfo {
    std::string id;
    std::string name;
    std::string url;
    bool active = false;

    bool operator==(const CapeInfo&) const = default;
};

struct Account {
    std::string id;
    std::string username;
    std::string uuid;
    std::string type;               // "offline" or "microsoft"
    std::string refresh_encrypted;  // protected refresh token; empty for offline accounts
    std::string expires_at;         // RFC 3339; empty for offline accounts
    std::string skin_url;
    std::string cape_url;
    std::vector<CapeInfo> capes;

    bool operator==(const Account&) const = default;
};

// What the front end sees: a token status instead of the token and its expiry. Only ever written.
struct AccountView {
    std::string id;
    std::string username;
    std::string uuid;
    std::string type;
    std::string token_status;  // "offline", "valid" or "missing"
    std::string skin_url;
    std::string cape_url;
    std::vector<CapeInfo> capes;

    bool operator==(const AccountView&) const = default;
};

std::vector<CapeInfo> clone_cape_list(const std::vector<CapeInfo>& capes);
std::vector<Account> clone_account_list(const std::vector<Account>& accounts);

template <>
struct JsonRecord<CapeInfo> {
    static constexpr std::string_view name = "CapeInfo";
    static constexpr auto fields =
        std::make_tuple(required_field("id", &CapeInfo::id), required_field("name", &CapeInfo::name),
                        required_field("url", &CapeInfo::url), required_field("active", &CapeInfo::active));
};

template <>
struct JsonRecord<Account> {
    using A = Account;
    static constexpr std::string_view name = "Account";
    static constexpr auto fields = std::make_tuple(
        required_field("id", &A::id), required_field("username", &A::username),
        required_field("uuid", &A::uuid), required_field("type", &A::type),
        defaulted_field("refreshEncrypted", &A::refresh_encrypted),
        defaulted_field("expiresAt", &A::expires_at), defaulted_field("skinUrl", &A::skin_url),
        defaulted_field("capeUrl", &A::cape_url), defaulted_field("capes", &A::capes));
};

template <>
struct JsonRecord<AccountView> {
    using V = AccountView;
    static constexpr std::string_view name = "AccountView";
    static constexpr auto fields = std::make_tuple(
        field("id", &V::id), field("username", &V::username), field("uuid", &V::uuid),
        field("type", &V::type), field("tokenStatus", &V::token_status), field("skinUrl", &V::skin_url),
        field("capeUrl", &V::cape_url), field("capes", &V::capes));
};

}  // namespace vorn
