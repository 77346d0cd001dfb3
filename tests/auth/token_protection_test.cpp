/*
 * protect_secret and unprotect_secret put a SecretProtector between stored token text and plain
 * text. Protecting Base64-encodes what the protector returns. Unprotecting first demands strict
 * Base64, then asks the protector, then requires the returned bytes to be valid UTF-8. Empty text
 * passes through both ways without the protector being called. Protector failures come back as the
 * same fixed texts with the fake protector as with the key-file one.
 */
#include "auth/token_protection.h"

#include <stdlib.h>

#include <vector>

#include <gtest/gtest.h>

#include "lib/base64.h"
#include "platform/key_file_protector.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;

// Stands in for the platform: records calls and hands back prepared bytes.
class FakeProtector final : public SecretProtector {
  public:
    // Mutable so that the const protect and unprotect can still count their calls.
    mutable int calls = 0;
    bool fail = false;
    std::string output;
    Result<std::string> protect(std::string_view) const override { return answer(); }
    Result<std::string> unprotect(std::string_view) const override { return answer(); }

  private:
    // Both directions ignore their input and return output, or an error when fail is set; every
    // call is counted.
    Result<std::string> answer() const {
        ++calls;
        if (fail) return error("key refused");
        return output;
    }
};

TEST(TokenProtection, EmptyStaysEmptyWithoutTheProtector) {
    FakeProtector fake;
    EXPECT_EQ(*protect_secret(fake, ""), "");
    EXPECT_EQ(*unprotect_secret(fake, ""), "");
    EXPECT_EQ(fake.calls, 0);
}

TEST(TokenProtection, RoundTripThroughTheUsersKey) {
    // mkdtemp fills in the XXXXXX in place, and the protector's key file is placed two levels
    // below that fresh folder.
    std::string tmpl = (fs::temp_directory_path() / "vorn-token-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    KeyFileSecretProtector protector(fs::path(tmpl) / "vorn" / "token.key");

    for (const std::string& token :
         std::vector<std::string>{"M.C507_BAY.0.U.-Cq3!x", "a", std::string(3000, 'r'), "caf\xc3\xa9"}) {
        auto stored = protect_secret(protector, token);
        ASSERT_TRUE(stored.ok()) << stored.error();
        // A length that is a multiple of 4 and only characters of the Base64 alphabet mean padded
        // standard Base64.
        EXPECT_EQ(stored->size() % 4, 0u);
        EXPECT_EQ(
            stored->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
        EXPECT_EQ(*unprotect_secret(protector, *stored), token);
    }

    // A tampered stored text decodes as Base64 but is refused, never answered with a wrong token.
    std::string stored = *protect_secret(protector, "refresh");
    std::string blob = *decode_base64_strict(stored);
    // One bit is flipped halfway through the decoded blob and the blob is re-encoded. The Base64
    // check therefore passes, and only the protector can detect the change.
    blob[blob.size() / 2] ^= 0x20;
    auto tampered = unprotect_secret(protector, encode_base64(blob));
    ASSERT_FALSE(tampered.ok());
    EXPECT_EQ(tampered.error(), "Windows DPAPI CryptUnprotectData failed");

    // Once the key file is opened to group and others, both directions fail with their fixed
    // texts.
    fs::permissions(fs::path(tmpl) / "vorn" / "token.key", static_cast<fs::perms>(0644));
    EXPECT_EQ(protect_secret(protector, "refresh").error(), "Windows DPAPI CryptProtectData failed");
    EXPECT_EQ(unprotect_secret(protector, stored).error(), "Windows DPAPI CryptUnprotectData failed");
    fs::remove_all(tmpl);
}

TEST(TokenProtection, StoredTextMustBeStrictBase64) {
    FakeProtector fake;
    fake.output = "token";
    // The newline is byte 10 at offset 4, and a missing pad has its own error. The zero call count
    // below shows that neither reaches the protector.
    EXPECT_EQ(unprotect_secret(fake, "dG9r\n").error(),
              "Invalid protected secret: Invalid symbol 10, offset 4.");
    EXPECT_EQ(unprotect_secret(fake, "dG9rZW4").error(), "Invalid protected secret: Invalid padding");
    EXPECT_EQ(fake.calls, 0);
    // With valid Base64, the fake's prepared output is what comes back.
    EXPECT_EQ(*unprotect_secret(fake, "dG9rZW4="), "token");
}

TEST(TokenProtection, FailuresKeepTheirFixedTexts) {
    FakeProtector fake;
    fake.fail = true;
    EXPECT_EQ(protect_secret(fake, "t").error(), "Windows DPAPI CryptProtectData failed");
    EXPECT_EQ(unprotect_secret(fake, "AAAA").error(), "Windows DPAPI CryptUnprotectData failed");
}

// The number in each message is how many bytes form the valid start of the broken sequence, for
// example 2 for a lead byte plus one continuation before the "x". Input that ends in the middle of
// a sequence gets the incomplete message instead.
TEST(TokenProtection, UnprotectedBytesMustBeUtf8) {
    struct Case {
        std::string bytes;
        const char* message;  // empty when valid
    } cases[] = {
        {"plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", ""},
        {"ab\xff", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"\xc0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"a\xe0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 1"},
        {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xe2\x82x", "invalid utf-8 sequence of 2 bytes from index 0"},
        {"\xf0\x9f\x98x", "invalid utf-8 sequence of 3 bytes from index 0"},
        {"\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"ok\xe2\x82", "incomplete utf-8 byte sequence from index 2"},
        {"\xf0", "incomplete utf-8 byte sequence from index 0"},
    };
    FakeProtector fake;
    for (const auto& c : cases) {
        fake.output = c.bytes;
        auto r = unprotect_secret(fake, "AAAA");
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(r.ok()) << r.error();
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), c.message);
        }
    }
}

}  // namespace
}  // namespace vorn
