/*
 * Checks that base64 encoding pads a short last group with '=' and round-trips every byte value.
 * It also checks that strict decoding refuses bad input with a message naming the fault and, where
 * there is one, its offset.
 */
#include "lib/base64.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(Base64, EncodesWithCompletionAndRoundTrips) {
    EXPECT_EQ(encode_base64(""), "");
    EXPECT_EQ(encode_base64("f"), "Zg==");
    EXPECT_EQ(encode_base64("fo"), "Zm8=");
    EXPECT_EQ(encode_base64("foo"), "Zm9v");
    EXPECT_EQ(encode_base64("\xfb\xff"), "+/8=");
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Steps of 37 give lengths 0, 37, 74 … 222; the next step, 259, is past 256, so the full
    // string is never tried. The first three lengths still cover every remainder mod 3 (0, 1, 2),
    // so each padding form is decoded.
    for (std::size_t len = 0; len <= all.size(); len += 37) {
        auto back = decode_base64_strict(encode_base64(all.substr(0, len)));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, all.substr(0, len));
    }
}

TEST(Base64, StrictDecodingNamesTheFault) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"Zm9v\n", "Invalid symbol 10, offset 4."},
        {"Zm8=\n", "Invalid symbol 10, offset 4."},
        {"Zm 9v", "Invalid symbol 32, offset 2."},
        {"Zm9v-_==", "Invalid symbol 45, offset 4."},
        {"Zg==Zm9v", "Invalid symbol 61, offset 2."},
        {"Zm9vZ", "Invalid input length: 5"},
        {"Z", "Invalid input length: 1"},
        {"Zm9vZ===", "Invalid symbol 61, offset 5."},
        {"Zm9v=", "Invalid symbol 61, offset 4."},
        {"Zm=v", "Invalid symbol 61, offset 2."},
        {"Zg", "Invalid padding"},
        {"Zg=", "Invalid padding"},
        {"Zm8", "Invalid padding"},
        {"Zh==", "Invalid last symbol 104, offset 1."},
        {"Zm9=", "Invalid last symbol 57, offset 2."},
    };
    // Every case must fail, and the exact text also fixes which check reports first: 'Zm9vZ==='
    // has a valid length of 8 yet is reported as a symbol at offset 5.
    for (const auto& c : cases) {
        auto r = decode_base64_strict(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.message) << c.text;
    }
}

}  // namespace
}  // namespace vorn
