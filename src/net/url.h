#pragma once
// Small URL helpers shared by the HTTP client and the code that builds service addresses.
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// Every byte that is not an ASCII letter, digit, "-", ".", "_" or "~" becomes "%XX" (upper-case hex).
std::string percent_encode(std::string_view text);

// The address as it goes on the wire: spaces and bytes outside ASCII in the path, query and fragment
// become "%XX", as browsers send them (service metadata holds file addresses with raw spaces); all
// else stays as given.
std::string wire_url(std::string_view url);

struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // lower case; IPv6 hosts keep their brackets ("[::1]")
    int port = 0;        // explicit port, else the scheme's default
    std::string path;    // "/" at least
    bool has_userinfo = false;
    bool has_query = false;
    bool has_fragment = false;
};

// Parses an absolute URL; nullopt when it is not one.
std::optional<UrlParts> parse_url(std::string_view url);

// "scheme://host:port" with the port always written, for comparing origins.
std::string origin_key(const UrlParts& url);

// 127.0.0.1, localhost or [::1] (case-insensitive).
bool is_loopback_host(std::string_view host);

// Why a redirect from `from` to `to` must not be followed, or nullopt when it may be.
// Only http and https; https never downgrades to http unless the target is loopback.
std::optional<std::string> redirect_refusal(const std::string& from, const std::string& to);

}  // namespace vorn
