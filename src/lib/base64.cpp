/*
 * Encodes and strictly decodes Base64 in groups of three bytes to four symbols. The decoder takes
 * every group but the last through a byte-to-value table. It then checks the last group's "="
 * placement, its length and its trailing bits before appending its bytes.
 */
#include "lib/base64.h"

#include <array>
#include <cstdint>

namespace vorn {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

// Every byte starts as kInvalid, and only the 64 alphabet symbols then get their 6-bit value, so
// "=" also reads as invalid here.
constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr auto kDecode = make_decode_table();

Error invalid_symbol(std::size_t offset, unsigned char byte) {
    return error("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

std::string encode_base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
    }
    // One or two leftover bytes are zero-filled: one yields two symbols and "==" ('M' gives
    // "TQ=="), two yield three symbols and "=".
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += rest == 2 ? kAlphabet[n >> 6 & 63] : kPad;
        out += kPad;
    }
    return out;
}

Result<std::string> decode_base64_strict(std::string_view text) {
    const std::size_t len = text.size();
    const std::size_t rem = len % 4;
    auto byte_at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };

    // A stray last byte (typically a line break) is named before the length is judged.
    if (rem == 1) {
        unsigned char last = byte_at(len - 1);
        if (last != kPad && kDecode[last] == kInvalid) return invalid_symbol(len - 1, last);
    }

    // Every group but the last must be four plain symbols; the last may carry "=".
    std::size_t body = len - rem;
    // A length divisible by four leaves its final group to the last-group loop, since only that
    // group may hold "="; e.g. 8 bytes decode 4 here and 4 below.
    if (rem == 0 && body >= 4) body -= 4;

    std::string out;
    out.reserve(len / 4 * 3 + 3);
    for (std::size_t i = 0; i < body; i += 4) {
        std::uint32_t n = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            std::uint8_t v = kDecode[byte_at(k)];
            if (v == kInvalid) return invalid_symbol(k, byte_at(k));
            n = n << 6 | v;
        }
        out += static_cast<char>(n >> 16 & 0xFF);
        out += static_cast<char>(n >> 8 & 0xFF);
        out += static_cast<char>(n & 0xFF);
    }

    // The last group: up to four symbols, then only "=".
    std::array<std::uint8_t, 4> morsels{};
    std::size_t symbols = 0, pads = 0, first_pad = 0;
    unsigned char last_symbol = 0;
    for (std::size_t k = body; k < len; ++k) {
        unsigned char b = byte_at(k);
        std::size_t pos_in_group = k - body;
        if (b == kPad) {
            if (pos_in_group < 2) return invalid_symbol(k, b);
            if (pads == 0) first_pad = k;
            ++pads;
            continue;
        }
        if (pads > 0) return invalid_symbol(first_pad, kPad);
        if (kDecode[b] == kInvalid) return invalid_symbol(k, b);
        last_symbol = b;
        morsels[symbols++] = kDecode[b];
    }
    // A final group needs two symbols to carry a byte: "QUJDR" has one symbol after its full group
    // and fails with length 5.
    if (len > 0 && symbols < 2) return error("Invalid input length: " + std::to_string(body + symbols));
    // Padding must fill the group to four, so unpadded "QQ" fails here.
    if ((pads + symbols) % 4 != 0) return error("Invalid padding");

    const std::size_t tail_bytes = symbols * 6 / 8;
    std::uint32_t n = std::uint32_t{morsels[0]} << 26 | std::uint32_t{morsels[1]} << 20 |
                      std::uint32_t{morsels[2]} << 14 | std::uint32_t{morsels[3]} << 8;
    // Bits below the decoded bytes must be zero: for "QR==" one byte is kept and R leaves 0001 in
    // those bits, so it is refused while "QQ==" gives 'A'.
    std::uint32_t unused = tail_bytes == 0 ? ~0u : ~0u >> (tail_bytes * 8);
    if ((n & unused) != 0) {
        return error("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                     std::to_string(body + symbols - 1) + ".");
    }
    for (std::size_t k = 0; k < tail_bytes; ++k) out += static_cast<char>(n >> (24 - 8 * k) & 0xFF);
    return out;
}

}  // namespace vorn
