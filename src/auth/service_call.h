#pragma once
// One request of the sign-in chain, read whole, with the three outcomes the callers tell apart:
// no answer, an answer whose body could not be read, and a complete answer.
#include <cstddef>
#include <limits>
#include <string>

#include "net/http_client.h"

namespace vorn::auth {

struct ServiceReply {
    enum class Outcome { NoAnswer, BodyUnreadable, TooLarge, Complete };
    Outcome outcome = Outcome::NoAnswer;
    std::string error;  // the client's error text when not complete
    HttpResponse response;

    bool answered() const { return outcome != Outcome::NoAnswer; }
    bool complete() const { return outcome == Outcome::Complete; }
};

// Sends `request` and reads the body, stopping once it exceeds `max_body` bytes or the client's answer
// cap (TooLarge, with the client's error text).
ServiceReply call_service(const HttpClient& http, const HttpRequest& request,
                          std::size_t max_body = std::numeric_limits<std::size_t>::max());

}  // namespace vorn::auth

namespace vorn::auth {

// The body of a reply as JSON, or the client's error text when it could not be read or is not JSON
// (without the parser's quote of the body).
Result<nlohmann::json> reply_json(const ServiceReply& reply);

// `origin` (which may carry a path prefix) followed by `path`.
std::string service_url(std::string_view origin, std::string_view path);

}  // namespace vorn::auth
