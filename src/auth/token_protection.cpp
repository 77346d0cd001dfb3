#include "auth/token_protection.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <iostream>

#include "lib/base64.h"

namespace vorn {
namespace {

constexpr const char* kProtectFailed = "Windows DPAPI CryptProtectData failed";
constexpr const char* kUnprotectFailed = "Windows DPAPI CryptUnprotectData failed";

// The user sees the fixed message; the reason (never the secret) goes to the log.
void log_reason(const std::string& reason) {
    std::cerr << "vorn: token protection: " << reason << '\n';
}

bool is_continuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

Result<Unit> check_utf8(std::string_view bytes) {
    const std::size_t n = bytes.size();
    auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    auto bad = [](std::size_t len, std::size_t index) {
        return error("invalid utf-8 sequence of " + std::to_string(len) + " bytes from index " +
                     std::to_string(index));
    };
    auto incomplete = [](std::size_t index) {
        return error("incomplete utf-8 byte sequence from index " + std::to_string(index));
    };

    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t first = at(i);
        if (first < 0x80) {
            ++i;
            continue;
        }
        std::size_t width = first >= 0xC2 && first <= 0xDF   ? 2
                            : first >= 0xE0 && first <= 0xEF ? 3
                            : first >= 0xF0 && first <= 0xF4 ? 4
                                                             : 0;
        if (width == 0) return bad(1, i);
        if (i + 1 >= n) return incomplete(i);
        // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
        const std::uint8_t second = at(i + 1);
        std::uint8_t lo = 0x80, hi = 0xBF;
        if (first == 0xE0) lo = 0xA0;
        if (first == 0xED) hi = 0x9F;
        if (first == 0xF0) lo = 0x90;
        if (first == 0xF4) hi = 0x8F;
        if (second < lo || second > hi) return bad(1, i);
        for (std::size_t k = 2; k < width; ++k) {
            if (i + k >= n) return incomplete(i);
            if (!is_continuation(at(i + k))) return bad(k, i);
        }
        i += width;
    }
    return Unit{};
}

Result<std::string> protect_secret(const SecretProtector& protector, std::string_view token) {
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
        OPENSSL_cleanse(plain->data(), plain->size());
        return error(utf8.error());
    }
    return std::move(*plain);
}

}  // namespace vorn
