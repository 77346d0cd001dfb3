/*
 * Checks the helpers that texture loading uses. texture_data_url wraps a body of any bytes in a
 * PNG data URL with padded Base64. is_web_url accepts only http and https addresses that have a
 * host. utf8_lossy turns invalid UTF-8 into replacement characters.
 */
#include <gtest/gtest.h>

#include "auth/texture_data.h"

namespace vorn::auth {
namespace {

TEST(TextureDataUrl, StandardPaddedBase64OfTheWholeBody) {
    EXPECT_EQ(texture_data_url(""), "data:image/png;base64,");
    EXPECT_EQ(texture_data_url("f"), "data:image/png;base64,Zg==");
    EXPECT_EQ(texture_data_url("fo"), "data:image/png;base64,Zm8=");
    EXPECT_EQ(texture_data_url("foo"), "data:image/png;base64,Zm9v");
    EXPECT_EQ(texture_data_url(std::string("\x89PNG\r\n\x1a\n\0\xff\xfe", 11)),
              "data:image/png;base64,iVBORw0KGgoA//4=");
    std::string big(100000, '\xfb');
    std::string url = texture_data_url(big);
    // 22 is the length of the prefix, and Base64 gives 4 characters for each started group of 3
    // bytes. So 100000 bytes make 33334 groups, which is 133336 + 22 characters, with no line
    // breaks inserted.
    EXPECT_EQ(url.size(), 22 + 4 * ((big.size() + 2) / 3));
    EXPECT_EQ(url.find('\n'), std::string::npos);
}

TEST(TextureUrl, OnlyHttpAndHttps) {
    for (const char* url : {"http://t.example/a.png", "https://t.example/a", "HTTPS://T.EXAMPLE/x"}) {
        EXPECT_TRUE(is_web_url(url)) << url;
    }
    // A scheme with nothing after it, a scheme-relative path and a look-alike scheme are all
    // refused. The accepted list above shows that the scheme is matched without regard to case.
    for (const char* url : {"file:///etc/passwd", "ftp://x/y", "data:image/png;base64,AA", "https://",
                            "//x/y", "/etc/passwd", "httpx://a"}) {
        EXPECT_FALSE(is_web_url(url)) << url;
    }
}

// A sequence cut short counts as one bad sequence. Bytes that cannot follow their lead byte are
// replaced one by one, as the surrogate, overlong and last cases show with one replacement per
// byte.
TEST(Utf8Lossy, ReplacesEachMaximalBadSequence) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},  // cut short: one replacement
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: every byte on its own
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vorn::auth
