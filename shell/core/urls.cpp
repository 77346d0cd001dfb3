/*
 * Parses just enough of a URL, its scheme and authority, to tell the app's own origin from outside
 * addresses. Decides which outside addresses may go to the system opener, whether the page asks or
 * a link is clicked.
 */
#include "shell/core/urls.h"

#include <algorithm>
#include <cctype>

namespace vorn {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The authority of a hierarchical URL ("scheme://authority/..."), or nothing when there is none.
std::optional<std::string_view> authority_of(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

std::optional<std::string> url_scheme(std::string_view url) {
    auto colon = url.find(':');
    // No colon, or an empty scheme, means the text is not an absolute URL.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return std::nullopt;
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return lower(scheme);
}

bool is_app_url(std::string_view url) {
    auto scheme = url_scheme(url);
    if (!scheme || *scheme != kAppScheme) return false;
    auto authority = authority_of(url);
    // The whole authority is compared, so any user part or port makes it differ from "app" and the
    // URL is refused, as "App:1" is.
    return authority && lower(*authority) == "app";
}

bool is_external_link_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

Status check_external_url(std::string_view url) {
    auto refuse = [&] { return error("Not allowed to open url " + std::string(url)); };
    bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
    auto scheme = url_scheme(url);
    if (!clean || !scheme || !is_external_link_scheme(*scheme)) return refuse();
    if (*scheme == "http" || *scheme == "https") {
        auto authority = authority_of(url);
        if (!authority || authority->empty()) return refuse();
    } else if (url.size() == scheme->size() + 1) {
        return refuse();  // "mailto:" or "tel:" with nothing after it
    }
    return ok_status();
}

bool opens_in_system_handler(std::string_view url, const NavigationRequest& request) {
    const bool by_user = request.link_clicked || (request.new_window && request.user_gesture);
    // Button 0 (keyboard or script) and button 1 (primary) count as plain; middle and secondary
    // clicks are refused.
    const bool plain_click = request.mouse_button <= 1 && !request.alt_or_meta;
    return by_user && plain_click && check_external_url(url).ok();
}

}  // namespace vorn
