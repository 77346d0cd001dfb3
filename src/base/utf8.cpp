/*
 * Decodes UTF-8 one sequence at a time with utf8_step, which both the lossy conversion and the
 * clipping of message text walk. Each step advances by at least one byte, so both loops end.
 */
#include "base/utf8.h"

namespace vorn {

Utf8Step utf8_step(std::string_view bytes, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char first = byte(at);
    if (first < 0x80) return {1, true, false};

    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    std::size_t width = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        width = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        width = 3;
        if (first == 0xE0) lo = 0xA0;
        if (first == 0xED) hi = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        width = 4;
        if (first == 0xF0) lo = 0x90;
        if (first == 0xF4) hi = 0x8F;
    } else {
        // Continuation bytes, C0, C1 and F5 to FF can never start a sequence, so each is one
        // invalid byte.
        return {1, false, false};
    }
    for (std::size_t k = 1; k < width; ++k) {
        if (at + k >= bytes.size()) return {k, false, true};
        const unsigned char next = byte(at + k);
        // On failure the length is the k bytes already accepted: for E2 82 41 it is 2, so the 41
        // is read again as its own step.
        if (next < (k == 1 ? lo : 0x80) || next > (k == 1 ? hi : 0xBF)) return {k, false, false};
    }
    return {width, true, false};
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Step step = utf8_step(bytes, i);
        if (step.valid) {
            out.append(bytes.substr(i, step.length));
        } else {
            // An incomplete tail also becomes a single replacement character.
            out += "\xEF\xBF\xBD";  // U+FFFD for the whole bad sequence
        }
        i += step.length;
    }
    return out;
}

std::string clip_for_message(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t next = end + utf8_step(text, end).length;
        // Cuts only between steps: "héllo" with max_bytes 2 stops after "h", because "é" would end
        // at byte 3, which gives "h...".
        if (next > max_bytes) break;
        end = next;
    }
    return std::string(text.substr(0, end)) + "...";
}

}  // namespace vorn
