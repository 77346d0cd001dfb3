/*
 * Turns 16 random bytes into a version-4 UUID and prints it as bare or hyphenated lower-case hex.
 * next() fills the bytes from OpenSSL's RAND_bytes, falls back to std::random_device when that
 * call reports failure, then stamps the version and variant bits; random_uuid_source hands out one
 * shared instance.
 */
#include "platform/uuid_source.h"

#include <openssl/rand.h>

#include <random>

namespace vorn {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Each byte becomes two digits, high nibble first, so 0xa7 gives "a7".
void append_hex(std::string& out, std::uint8_t byte) {
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0f]);
}

}  // namespace

std::string Uuid::hex() const {
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : bytes) append_hex(out, b);
    return out;
}

std::string Uuid::hyphenated() const {
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, which groups the 32 digits as 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        append_hex(out, bytes[i]);
    }
    return out;
}

Uuid RandomUuidSource::next() {
    Uuid id;
    if (RAND_bytes(id.bytes.data(), static_cast<int>(id.bytes.size())) != 1) {
        // OpenSSL's generator could not be seeded; the kernel's source behind random_device still can.
        std::random_device device;
        for (auto& b : id.bytes) b = static_cast<std::uint8_t>(device());
    }
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);  // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return id;
}

UuidSource& random_uuid_source() {
    static RandomUuidSource source;
    return source;
}

}  // namespace vorn
