#pragma once
// The front end's files as embedded in the executable: Brotli-compressed bytes under their path keys,
// resolved and decompressed per request.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorn {

struct EmbeddedAsset {
    std::string_view key;                // path without the leading "/", e.g. "assets/index-1a2b3c4d.js"
    std::span<const std::uint8_t> data;  // Brotli stream
};

// Sorted by key (the generator writes it so); lookups are binary searches.
using AssetTable = std::span<const EmbeddedAsset>;

struct ServedAsset {
    std::string key;
    std::string content_type;
    std::vector<std::uint8_t> body;
};

// Decodes %XX escapes; a malformed escape stays as written.
std::string percent_decode(std::string_view text);

// The asset a request path names, after its fallbacks: the path itself, then with ".html", then with
// "/index.html", and last the page "index.html". Nothing only when the page itself is missing.
const EmbeddedAsset* find_asset(AssetTable table, std::string_view request_path);

// The content type of a served file: by extension for text files, by leading bytes for pictures.
std::string content_type_for(std::string_view key, std::span<const std::uint8_t> body);

// Decompresses a Brotli stream into a new buffer.
Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data);

// Resolves, decompresses and types a request path; the error is "Not found" or the decoder's text.
Result<ServedAsset> serve_asset(AssetTable table, std::string_view request_path);

}  // namespace vorn
