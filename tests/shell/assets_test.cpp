/*
 * Tests serve_asset against compressed embedded assets built by AssetFixture. A request path is
 * percent-decoded, tried as a key, then with ".html", then with "/index.html", and otherwise falls
 * back to index.html. The content type comes from the extension, or for pictures from leading
 * bytes. The body is decompressed, and an error is returned when no page exists or the data is
 * damaged. build_app_context reads identity, window settings and the icon key from the same table,
 * and it throws when the page is missing.
 */
#include "shell/core/assets.h"

#include <gtest/gtest.h>

#include "shell/core/app_context.h"
#include "shell_test_support.h"

namespace vorn {
namespace {

// index.html is the page every unknown path falls back to.
const std::string kPage = "<!doctype html><html lang=\"en\"><div id=\"root\"></div></html>";
// kJpeg starts with bytes the resolver types as image/jpeg and kPng with bytes it types as
// image/png; what follows them is filler.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jfif-body";
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "png-body";

testing_shell::AssetFixture front_end() {
    return testing_shell::AssetFixture({
        {"index.html", kPage},
        {"assets/index-1a2b3c4d.js", "export const x = 1;"},
        {"assets/index-5e6f7a8b.css", "body{}"},
        {"assets/vorn-horizon-bg-0badf00d.jpg", kJpeg},
        {"assets/vorn-icon-c0ffee00.png", kPng},
        {"assets/odd name.png", kPng},
        {"assets/photo-named.png", kJpeg},
        {"about.html", "<p>about</p>"},
        {"docs/index.html", "<p>docs</p>"},
    });
}

TEST(ShellAssets, ResolvesPathsWithFallbacksAndTypes) {
    auto fixture = front_end();
    struct Case {
        const char* path;
        const char* key;
        const char* type;
    };
    // "/" and the empty path both resolve to index.html.
    const Case cases[] = {
        {"/", "index.html", "text/html"},
        {"", "index.html", "text/html"},
        {"/index.html", "index.html", "text/html"},
        {"/assets/index-1a2b3c4d.js", "assets/index-1a2b3c4d.js", "text/javascript"},
        {"/assets/index-5e6f7a8b.css", "assets/index-5e6f7a8b.css", "text/css"},
        {"/assets/vorn-horizon-bg-0badf00d.jpg", "assets/vorn-horizon-bg-0badf00d.jpg", "image/jpeg"},
        {"/assets/vorn-icon-c0ffee00.png", "assets/vorn-icon-c0ffee00.png", "image/png"},
        // Pictures are typed by their leading bytes, not their names.
        {"/assets/photo-named.png", "assets/photo-named.png", "image/jpeg"},
        // Percent-escapes are decoded before the look-up.
        {"/assets/odd%20name.png", "assets/odd name.png", "image/png"},
        {"/assets%2Findex-1a2b3c4d.js", "assets/index-1a2b3c4d.js", "text/javascript"},
        // ".html", then "/index.html" are tried; a trailing "/" is dropped first.
        {"/about", "about.html", "text/html"},
        {"/docs", "docs/index.html", "text/html"},
        {"/docs/", "docs/index.html", "text/html"},
        // Anything else is the page itself.
        {"/settings/accounts", "index.html", "text/html"},
        {"/assets/", "index.html", "text/html"},
        {"/%2e%2e/%2e%2e/etc/passwd", "index.html", "text/html"},
        {"/bad%zzescape", "index.html", "text/html"},
        {"/assets/index-1a2b3c4d.js%00", "index.html", "text/html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto served = serve_asset(fixture.table(), c.path);
        // Every case succeeds because index.html exists to fall back to; the key shows which entry
        // was chosen.
        ASSERT_TRUE(served.ok()) << served.error();
        EXPECT_EQ(served->key, c.key);
        EXPECT_EQ(served->content_type, c.type);
    }
}

TEST(ShellAssets, ServesTheDecompressedBytes) {
    auto fixture = front_end();
    auto page = serve_asset(fixture.table(), "/");
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(std::string(page->body.begin(), page->body.end()), kPage);

    // Large enough to need the output buffer grown several times.
    std::string big(3'000'000, 'v');
    // Every 97th byte varies so the data is not one repeated letter; byte 97 becomes 'a' + 97 % 26
    // = 't'.
    for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
    testing_shell::AssetFixture large({{"index.html", big}});
    auto served = serve_asset(large.table(), "/index.html");
    ASSERT_TRUE(served.ok());
    EXPECT_EQ(std::string(served->body.begin(), served->body.end()), big);
}

TEST(ShellAssets, MissingPageAndDamagedDataAreErrors) {
    // Without index.html an unknown path has nothing to fall back to and answers "Not found",
    // while an existing key is still served.
    testing_shell::AssetFixture no_page({{"assets/app.js", "1"}});
    auto missing = serve_asset(no_page.table(), "/nowhere");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Not found");
    EXPECT_TRUE(serve_asset(no_page.table(), "/assets/app.js").ok());

    // Bytes that are not a valid compressed stream.
    const std::uint8_t garbage[] = {0x1b, 0xff, 0x00, 0x42, 0x13};
    const EmbeddedAsset damaged[] = {{"index.html", garbage}};
    EXPECT_FALSE(serve_asset(damaged, "/").ok());
    auto truncated = testing_shell::brotli(kPage);
    // Half of a real compressed page, so decompression runs out of input.
    truncated.resize(truncated.size() / 2);
    // An EmbeddedAsset array is passed directly, without the fixture, to feed the damaged data.
    const EmbeddedAsset cut[] = {{"index.html", truncated}};
    EXPECT_FALSE(serve_asset(cut, "/").ok());
}

TEST(ShellAssets, AppContextCarriesIdentityWindowAndIcon) {
    auto fixture = front_end();
    AppContext context = build_app_context(fixture.table());
    EXPECT_EQ(context.identity.product_name, "Vorn");
    EXPECT_EQ(context.identity.version, "1.1.0");
    EXPECT_EQ(context.identity.identifier, "com.vorn.launcher");
    ASSERT_EQ(context.windows.size(), 1u);
    const WindowConfig& window = context.windows.front();
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "Vorn");
    EXPECT_EQ(std::pair(window.width, window.height), std::pair(1220, 760));
    EXPECT_EQ(std::pair(window.min_width, window.min_height), std::pair(980, 640));
    EXPECT_FALSE(window.decorated);
    // The icon key is the hashed icon name present in the table.
    EXPECT_EQ(context.icon_key, "assets/vorn-icon-c0ffee00.png");

    testing_shell::AssetFixture no_page({{"assets/app.js", "1"}});
    // Without index.html, build_app_context throws instead of returning a context.
    EXPECT_THROW(build_app_context(no_page.table()), std::runtime_error);
}

}  // namespace
}  // namespace vorn
