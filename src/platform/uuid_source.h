#pragma once
// Random version-4 UUIDs, behind an interface so tests can make them predictable.
#include <array>
#include <cstdint>
#include <string>

namespace vorn {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // 32 lower-case hexadecimal digits, no hyphens.
    std::string hex() const;
    // 8-4-4-4-12 lower-case form.
    std::string hyphenated() const;

    bool operator==(const Uuid&) const = default;
};

class UuidSource {
  public:
    virtual ~UuidSource() = default;
    // A new random version-4 UUID. Implementations must be safe to call from any thread.
    virtual Uuid next() = 0;
};

// Draws from OpenSSL's random generator.
class RandomUuidSource final : public UuidSource {
  public:
    Uuid next() override;
};

// A process-wide random source; it holds no state of its own.
UuidSource& random_uuid_source();

}  // namespace vorn
