/*
 * Validates offline player names, derives their player uuid, and turns stored accounts into the
 * views the front end gets. create_offline_account trims the name, checks its length before its
 * characters, then fills in id, name, uuid and type. account_view copies the display fields and
 * reports the stored refresh token only as a token_status word.
 */
#include "auth/offline_accounts.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "lib/text_case.h"
#include "model/ids.h"

namespace vorn {
namespace {

// ASCII only, so each byte of a multi-byte UTF-8 letter fails.
bool name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::array<unsigned char, 16> md5(std::string_view text) {
    std::array<unsigned char, 16> digest{};
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

}  // namespace

bool is_offline_name(std::string_view name) {
    return name.size() >= 3 && name.size() <= 16 && std::all_of(name.begin(), name.end(), name_character);
}

std::string offline_player_uuid(std::string_view name) {
    // Lower-casing before hashing gives "Steve" and "steve" the same uuid.
    auto bytes = md5("OfflinePlayer:" + unicode_lower(name));
    // Sets the high nibble of byte 6 to 3 (version 3) and the top two bits of byte 8 to 10 (the
    // standard variant). For example, 0xA7 at byte 6 becomes 0x37, and 0xFF at byte 8 becomes
    // 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x30);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 split the 16 bytes 4-2-2-2-6, giving 8-4-4-4-12 hex
        // digits and 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 0x0F];
    }
    return out;
}

Result<Account> create_offline_account(std::string_view name, UuidSource& uuids) {
    std::string_view trimmed = trim_unicode_whitespace(name);
    // Length is checked first, so a 20-character name with bad characters still gets the length
    // message.
    if (trimmed.size() < 3 || trimmed.size() > 16) return error("Username must be 3 to 16 characters.");
    if (!is_offline_name(trimmed)) return error("Only letters, numbers, and underscores are allowed.");
    Account account;
    account.id = new_offline_account_id(uuids);
    account.username = std::string(trimmed);
    account.uuid = offline_player_uuid(trimmed);
    account.type = "offline";
    return account;
}

std::string token_status(const Account& account) {
    // Only the exact type "offline" is offline; every other type is judged by whether a protected
    // refresh token is stored.
    if (account.type == "offline") return "offline";
    return account.refresh_encrypted.empty() ? "missing" : "valid";
}

AccountView account_view(const Account& account) {
    AccountView view;
    view.id = account.id;
    view.username = account.username;
    view.uuid = account.uuid;
    view.type = account.type;
    view.token_status = token_status(account);
    view.skin_url = account.skin_url;
    view.cape_url = account.cape_url;
    view.capes = account.capes;
    return view;
}

std::vector<AccountView> account_views(const std::vector<Account>& accounts) {
    std::vector<AccountView> views;
    views.reserve(accounts.size());
    for (const auto& account : accounts) views.push_back(account_view(account));
    return views;
}

}  // namespace vorn
