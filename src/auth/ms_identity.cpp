#include "auth/ms_identity.h"

#include "net/url.h"

namespace vorn::auth {

std::string percent_encode_segment(std::string_view text) {
    // "." and ".." are unreserved but still mean something in a path.
    if (text == ".") return "%2E";
    if (text == "..") return "%2E%2E";
    return percent_encode(text);
}

std::string identity_endpoint(std::string_view origin, std::string_view tenant, std::string_view leaf) {
    while (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
    std::string url(origin);
    url += '/';
    url += percent_encode_segment(tenant);
    url += "/oauth2/v2.0/";
    url += leaf;
    return url;
}

}  // namespace vorn::auth
