#include "lib/folder_names.h"

namespace vorn {
namespace {

// Length of the UTF-8 sequence that starts with `lead` and is complete in `rest`; 1 for a stray byte.
std::size_t sequence_length(std::string_view rest) {
    auto lead = static_cast<unsigned char>(rest[0]);
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (len > rest.size()) return 1;
    for (std::size_t i = 1; i < len; ++i) {
        if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 1;
    }
    return len;
}

bool kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '.' || c == '_';
}

}  // namespace

std::string sanitize_folder_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    while (!name.empty()) {
        std::size_t len = sequence_length(name);
        out += (len == 1 && kept(name[0])) ? name[0] : '_';
        name.remove_prefix(len);
    }
    // Only the plain space can be white space now.
    auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    auto last = out.find_last_not_of(' ');
    out = out.substr(first, last - first + 1);
    auto end = out.find_last_not_of('.');
    out.resize(end == std::string::npos ? 0 : end + 1);
    return out;
}

}  // namespace vorn
