/*
 * Turns a refresh token into its stored text and back. protect_secret runs the platform protector
 * and Base64-encodes the blob. unprotect_secret decodes strictly, unprotects, and accepts the
 * result only if check_utf8 finds it to be UTF-8. Protector failures reach the user as a fixed
 * text, with the detail only on stderr.
 */
#include "auth/token_protection.h"

#include <openssl/crypto.h>

#include <iostream>

#include "lib/base64.h"
#include "base/utf8.h"

namespace vorn {
namespace {

constexpr const char* kProtectFailed = "Windows DPAPI CryptProtectData failed";
constexpr const char* kUnprotectFailed = "Windows DPAPI CryptUnprotectData failed";

// The user sees the fixed message; the reason (never the secret) goes to the log.
void log_reason(const std::string& reason) {
    std::cerr << "vorn: token protection: " << reason << '\n';
}

}  // namespace

Result<Unit> check_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Step step = utf8_step(bytes, i);
        // An incomplete tail is reported before validity: for "a\xC3" the step at index 1 runs out
        // of bytes, which gives "incomplete utf-8 byte sequence from index 1".
        if (step.incomplete) return error("incomplete utf-8 byte sequence from index " + std::to_string(i));
        if (!step.valid) {
            return error("invalid utf-8 sequence of " + std::to_string(step.length) + " bytes from index " +
                         std::to_string(i));
        }
        i += step.length;
    }
    return Unit{};
}

Result<std::string> protect_secret(const SecretProtector& protector, std::string_view token) {
    // The empty token never reaches the protector, so an empty store stays empty.
    if (token.empty()) return std::string();
    auto blob = protector.protect(token);
    if (!blob) {
        log_reason(blob.error());
        return error(kProtectFailed);
    }
    return encode_base64(*blob);
}

Result<std::string> unprotect_secret(const SecretProtector& protector, std::string_view stored) {
    if (stored.empty()) return std::string();
    auto blob = decode_base64_strict(stored);
    if (!blob) return error("Invalid protected secret: " + blob.error());
    auto plain = protector.unprotect(*blob);
    if (!plain) {
        log_reason(plain.error());
        return error(kUnprotectFailed);
    }
    if (auto utf8 = check_utf8(*plain); !utf8) {
        // The decrypted bytes are wiped before they are dropped on this error path.
        OPENSSL_cleanse(plain->data(), plain->size());
        return error(utf8.error());
    }
    return std::move(*plain);
}

}  // namespace vorn
