#pragma once
// Where the page lives and which outside addresses it may hand to the system.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorn {

inline constexpr std::string_view kAppScheme = "vorn";
inline constexpr std::string_view kAppOrigin = "vorn://app";
inline constexpr std::string_view kAppStartUrl = "vorn://app/index.html";

// The lower-cased scheme of an absolute URL, or nothing when the text has no valid scheme.
std::optional<std::string> url_scheme(std::string_view url);

// True for URLs of our own origin exactly (scheme "vorn", host "app", no user or port).
bool is_app_url(std::string_view url);

// Schemes whose links leave the web view for the system's handler.
bool is_external_link_scheme(std::string_view scheme);

// Whether a URL may be handed to the system opener: http and https with a host, mailto and tel,
// without white space or control characters. The error is the text the page receives.
Status check_external_url(std::string_view url);

// How the page asked the web view to go somewhere else.
struct NavigationRequest {
    bool link_clicked = false;  // a click on a link, also one made by script
    bool new_window = false;    // the page asked for a new window
    bool user_gesture = false;
    unsigned mouse_button = 0;  // 0 without a mouse (keyboard, script), 1 primary, 2 middle, 3 secondary
    bool alt_or_meta = false;
};

// Whether a navigation away from our origin goes to the system's handler instead: a link clicked (or a window
// opened by the user) to an http, https, mailto or tel address, with the primary button or none, and without
// Alt or Meta held, which ask the browser for something else than following the link.
bool opens_in_system_handler(std::string_view url, const NavigationRequest& request);

}  // namespace vorn
