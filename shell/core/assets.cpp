/*
 * Serves the embedded front-end files. A request path is percent-decoded and matched against the
 * sorted table by binary search, trying fallbacks in turn. The matching Brotli body is then
 * decompressed into a fresh buffer, and a content type is picked from magic bytes or from the
 * key's extension. serve_asset chains these steps on every request and keeps no cache, so each hit
 * decompresses again.
 */
#include "shell/core/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace vorn {
namespace {

// Returns -1 for any non-hex character, which is how percent_decode knows to keep a bad escape as
// written.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// lower_bound lands on the first key not less than the one asked for, and the equality check turns
// a near miss into null. With keys {"a.js", "index.html"}, asking for "b" lands on "index.html"
// and returns null.
const EmbeddedAsset* lookup(AssetTable table, std::string_view key) {
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const EmbeddedAsset& a, std::string_view k) { return a.key < k; });
    return it != table.end() && it->key == key ? &*it : nullptr;
}

// Only the text is lowercased, so the suffix must already be lower case, as every by_extension
// entry is. "APP.JS" matches ".js".
bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool starts_with_bytes(std::span<const std::uint8_t> body, std::initializer_list<std::uint8_t> magic) {
    return body.size() >= magic.size() && std::equal(magic.begin(), magic.end(), body.begin());
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the '%'. "%2F" becomes "/", while "%zz" and a "%4"
        // at the very end are copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

const EmbeddedAsset* find_asset(AssetTable table, std::string_view request_path) {
    std::string_view raw = request_path;
    // One trailing slash is dropped before decoding. So "docs/" tries "docs", "docs.html" and
    // "docs/index.html", and "/" becomes empty and maps to the page.
    if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
    std::string path = percent_decode(raw);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    // Candidates are tried in order and the first hit wins. "/settings" with no such key ends at
    // "index.html", so null comes back only when the page itself is absent.
    for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
        if (const EmbeddedAsset* hit = lookup(table, candidate)) return hit;
    }
    return nullptr;
}

std::string content_type_for(std::string_view key, std::span<const std::uint8_t> body) {
    // Magic bytes are checked before extensions, so a PNG stored under a ".jpg" key is still typed
    // image/png.
    if (starts_with_bytes(body, {0xFF, 0xD8, 0xFF})) return "image/jpeg";
    if (starts_with_bytes(body, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "image/png";
    if (starts_with_bytes(body, {'G', 'I', 'F', '8'})) return "image/gif";
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> by_extension{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain"},
        {".wasm", "application/wasm"},
    }};
    for (const auto& [extension, type] : by_extension) {
        if (ends_with_ci(key, extension)) return std::string(type);
    }
    return "application/octet-stream";
}

Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return error("Out of memory");
    // The output buffer starts at the input size, at least 64 bytes, and doubles whenever it is
    // full. A 10 KB stream that expands to 50 KB grows 10240, 20480, 40960, 81920 bytes and is
    // then trimmed to what was produced.
    std::vector<std::uint8_t> out(std::max<std::size_t>(data.size(), 64));
    std::size_t available_in = data.size();
    const std::uint8_t* next_in = data.data();
    std::size_t produced = 0;
    BrotliDecoderResult result;
    do {
        // The buffer grows only when the decoder filled every byte. produced is worked out after
        // each call from the space the decoder left.
        if (produced == out.size()) out.resize(out.size() * 2);
        std::size_t available_out = out.size() - produced;
        std::uint8_t* next_out = out.data() + produced;
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        produced = out.size() - available_out;
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    std::string failure;
    if (result == BROTLI_DECODER_RESULT_ERROR) {
        failure = BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state));
    } else if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT || available_in != 0) {
        failure = "Truncated or trailing compressed data";
    }
    // The decoder state is released on both the success and the failure path before returning.
    BrotliDecoderDestroyInstance(state);
    if (!failure.empty()) return error(std::move(failure));
    out.resize(produced);
    return out;
}

Result<ServedAsset> serve_asset(AssetTable table, std::string_view request_path) {
    const EmbeddedAsset* asset = find_asset(table, request_path);
    if (!asset) return error("Not found");
    auto body = brotli_decompress(asset->data);
    if (!body) return error(body.error());
    ServedAsset served;
    served.key = std::string(asset->key);
    // The type is computed from the decompressed bytes, so the magic-byte checks see the real file
    // content.
    served.content_type = content_type_for(asset->key, *body);
    served.body = std::move(*body);
    return served;
}

}  // namespace vorn
