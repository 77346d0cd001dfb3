/*
 * Computes hex digests with OpenSSL's EVP interface, over a buffer, over data fed in pieces
 * through Hasher, or over a file read in 64 KiB pieces. It also compares hex texts while ignoring
 * ASCII letter case. Hasher keeps the OpenSSL context in a private State, so the header names no
 * OpenSSL types. hex() finalizes that context, so each Hasher gives one digest.
 */
#include "net/digest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "platform/outside_file.h"

namespace vorn {

struct Hasher::State {
    EVP_MD_CTX* ctx = nullptr;
    ~State() { EVP_MD_CTX_free(ctx); }
};

namespace {
const EVP_MD* algorithm(DigestKind kind) {
    switch (kind) {
        case DigestKind::Md5:
            return EVP_md5();
        case DigestKind::Sha1:
            return EVP_sha1();
        case DigestKind::Sha256:
            return EVP_sha256();
        case DigestKind::Sha512:
            return EVP_sha512();
    }
    // Reached only for a value outside the four named kinds, which is then hashed as SHA-256.
    return EVP_sha256();
}
}  // namespace

Hasher::Hasher(DigestKind kind) : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(state_->ctx, algorithm(kind), nullptr);
}

Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::string_view data) {
    EVP_DigestUpdate(state_->ctx, data.data(), data.size());
}

std::string Hasher::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->ctx, digest, &length);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Two hex digits per digest byte: SHA-1's 20 bytes give 40 characters.
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so the byte 0x3A becomes "3a".
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 0x0F];
    }
    return out;
}

std::string digest_hex(DigestKind kind, std::string_view data) {
    Hasher h(kind);
    h.update(data);
    return h.hex();
}

std::optional<std::string> file_digest_hex(DigestKind kind, const std::filesystem::path& path) {
    // A pipe or device in a file's place (a folder too) has no digest; it is never waited on.
    auto file = OutsideFile::open(path);
    if (!file) return std::nullopt;
    Hasher h(kind);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(file->fd(), buffer.data(), buffer.size());
        // An interrupted read is retried; any other read error gives no digest rather than one
        // over partial contents.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        h.update(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    return h.hex();
}

bool hex_digest_equals(std::string_view actual, std::string_view expected) {
    if (actual.size() != expected.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i) {
        auto a = static_cast<unsigned char>(actual[i]);
        auto b = static_cast<unsigned char>(expected[i]);
        // ASCII bytes compare without case and any other byte must match exactly: "AB" equals
        // "ab", while "ab " and "ab" differ by length.
        if (a < 0x80 && b < 0x80 ? std::tolower(a) != std::tolower(b) : a != b) return false;
    }
    return true;
}

}  // namespace vorn
