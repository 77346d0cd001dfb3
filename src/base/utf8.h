#pragma once
// Reading UTF-8 one sequence at a time, with the strict rules (no overlong forms, no surrogates,
// nothing beyond U+10FFFF) that the error texts and the lossy conversion of the sign-in share.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

struct Utf8Step {
    // Valid: the length of the sequence. Invalid: how many bytes the bad sequence spans, that is the
    // longest prefix that could still have become valid (at least one byte).
    std::size_t length = 0;
    bool valid = false;
    bool incomplete = false;  // the bytes end inside a sequence that was valid so far
};

// The sequence that starts at `at` (which must lie inside `bytes`).
Utf8Step utf8_step(std::string_view bytes, std::size_t at);

// `bytes` as UTF-8 text, each maximal invalid subsequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Outside input quoted in an error text: at most `max_bytes` of it, cut at a character boundary and
// marked with "..." when cut, so a huge value never comes back whole.
std::string clip_for_message(std::string_view text, std::size_t max_bytes = 256);

}  // namespace vorn
