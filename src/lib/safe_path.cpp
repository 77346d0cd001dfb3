#include "lib/safe_path.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace vorn {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows whatever follows the first dot.
bool is_device_name(std::string_view part) {
    std::string stem;
    for (char c : part.substr(0, part.find('.'))) stem += ascii_lower(c);
    // Windows also ignores trailing spaces of the stem.
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    static constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
    if (std::find(plain.begin(), plain.end(), stem) != plain.end()) return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' &&
           stem[3] <= '9';
}

bool is_safe_part(std::string_view part) {
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == ':') return false;
    }
    return !is_device_name(part);
}

bool is_separator(char c, PathSeparators separators) {
    return c == '/' || (c == '\\' && separators == PathSeparators::portable);
}

}  // namespace

std::optional<std::filesystem::path> safe_join(const std::filesystem::path& base, std::string_view relative,
                                               PathSeparators separators) {
    if (relative.empty()) return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        if (i == relative.size() || is_separator(relative[i], separators)) {
            parts.push_back(relative.substr(start, i - start));
            start = i + 1;
        }
    }
    // A leading separator gives an empty first part, so rooted and network paths fail here too.
    if (!std::all_of(parts.begin(), parts.end(), is_safe_part)) return std::nullopt;
    std::filesystem::path joined = base;
    for (auto part : parts) joined /= std::filesystem::path(std::string(part));
    // Every part is a plain name, so the result stays below the base; check it all the same.
    auto rel = joined.lexically_normal().lexically_relative(base.lexically_normal());
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return joined;
}

std::string_view last_path_component(std::string_view name, PathSeparators separators) {
    auto cut = name.find_last_of(separators == PathSeparators::portable ? "/\\" : "/");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

}  // namespace vorn
