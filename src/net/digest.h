#pragma once
// Message digests (OpenSSL), fed piece by piece so that nothing has to be held whole.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

enum class DigestKind { Md5, Sha1, Sha256, Sha512 };

class Hasher {
  public:
    explicit Hasher(DigestKind kind);
    ~Hasher();
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;

    void update(std::string_view data);
    // Lower-case hexadecimal digest; the hasher is spent afterwards.
    std::string hex();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string digest_hex(DigestKind kind, std::string_view data);

// Digest of a file's contents, read in pieces; nullopt when the file cannot be read or is no regular file
// (a pipe or device is never waited on).
std::optional<std::string> file_digest_hex(DigestKind kind, const std::filesystem::path& path);

// Same length and equal apart from the case of ASCII letters; no trimming.
bool hex_digest_equals(std::string_view actual, std::string_view expected);

}  // namespace vorn
