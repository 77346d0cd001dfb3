/*
 * Parses and rewrites addresses on top of libcurl's URL API. parse_url fills a UrlParts with a
 * lower-cased scheme and host, a port that falls back to the scheme's default, and flags for user
 * info, query and fragment, and origin_key, is_loopback_host and redirect_refusal build on it.
 * percent_encode escapes a single component, while wire_url escapes only what follows the
 * authority.
 */
#include "net/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace vorn {

namespace {
constexpr char kHex[] = "0123456789ABCDEF";
}  // namespace

std::string percent_encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // The c < 0x80 test stops high bytes that a non-C locale may call alphanumeric from
        // passing through, so "a b/é" gives "a%20b%2F%C3%A9".
        if (std::isalnum(c) != 0 && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string wire_url(std::string_view url) {
    auto authority = url.find("://");
    auto start = url.find_first_of("/?#", authority == std::string_view::npos ? 0 : authority + 3);
    if (start == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, start));
    for (unsigned char c : url.substr(start)) {
        if (c == ' ' || c >= 0x80) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    // curl allocates the text, which is copied and then released with curl_free, and any error
    // counts as an absent part.
    if (curl_url_get(u, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view url) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u) return std::nullopt;
    std::string text(url);
    // No guessing of a missing scheme: an address must be absolute.
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    UrlParts out;
    auto scheme = part(u.get(), CURLUPART_SCHEME);
    auto host = part(u.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::nullopt;
    out.scheme = lower(*scheme);
    out.host = lower(*host);
    auto port = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (port) {
        try {
            out.port = std::stoi(*port);
        } catch (...) {
            return std::nullopt;
        }
    }
    out.path = part(u.get(), CURLUPART_PATH).value_or("/");
    if (out.path.empty()) out.path = "/";
    out.has_userinfo =
        part(u.get(), CURLUPART_USER).has_value() || part(u.get(), CURLUPART_PASSWORD).has_value();
    out.has_query = part(u.get(), CURLUPART_QUERY).has_value();
    out.has_fragment = part(u.get(), CURLUPART_FRAGMENT).has_value();
    return out;
}

std::string origin_key(const UrlParts& url) {
    return url.scheme + "://" + url.host + ":" + std::to_string(url.port);
}

bool is_loopback_host(std::string_view host) {
    std::string h = lower(std::string(host));
    return h == "127.0.0.1" || h == "localhost" || h == "[::1]";
}

std::optional<std::string> redirect_refusal(const std::string& from, const std::string& to) {
    auto target = parse_url(to);
    if (!target) return "redirect to an invalid address";
    if (target->scheme != "http" && target->scheme != "https") {
        return "redirect to the unsupported scheme \"" + target->scheme + "\" refused";
    }
    auto source = parse_url(from);
    if (source && source->scheme == "https" && target->scheme == "http" && !is_loopback_host(target->host)) {
        return "redirect from https to http refused";
    }
    return std::nullopt;
}

}  // namespace vorn
