#pragma once
// Numbers as progress texts show them, independent of the process locale: the window toolkit sets the
// desktop's locale at start-up, under which printf would write "5,0" where the texts want "5.0".
#include <charconv>
#include <cstdint>
#include <string>

namespace vorn {

// Bytes as mebibytes with one decimal: 5242880 gives "5.0".
inline std::string megabytes_text(std::uint64_t bytes) {
    char text[64];
    auto written = std::to_chars(text, text + sizeof text, static_cast<double>(bytes) / 1048576.0,
                                 std::chars_format::fixed, 1);
    return std::string(text, written.ptr);
}

}  // namespace vorn
