#include "auth/texture_data.h"

#include <cctype>

#include "lib/base64.h"
#include "lib/utf8.h"

namespace vorn::auth {

std::string texture_data_url(std::string_view body) {
    return "data:image/png;base64," + encode_base64(body);
}

bool is_web_url(std::string_view url) {
    auto starts_with_nocase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    return (starts_with_nocase("http://") && url.size() > 7) ||
           (starts_with_nocase("https://") && url.size() > 8);
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Step step = utf8_step(bytes, i);
        if (step.valid) {
            out.append(bytes.substr(i, step.length));
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD for the whole bad sequence
        }
        i += step.length;
    }
    return out;
}

}  // namespace vorn::auth
