/*
 * Turns fetched image bytes into a PNG data URL and accepts only addresses with an http or https
 * scheme, in any letter case.
 */
#include "auth/texture_data.h"

#include <cctype>

#include "lib/base64.h"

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

}  // namespace vorn::auth
