#include "auth/service_call.h"

namespace vorn::auth {

ServiceReply call_service(const HttpClient& http, const HttpRequest& request, std::size_t max_body) {
    ServiceReply reply;
    bool too_large = false;
    HttpOutcome outcome = http.stream(
        request,
        [&](const HttpResponseHead& head) {
            static_cast<HttpResponseHead&>(reply.response) = head;
            if (head.content_length && *head.content_length > max_body) {
                too_large = true;
                return false;
            }
            return true;
        },
        [&](std::string_view chunk) {
            if (chunk.size() > max_body - reply.response.body.size()) {
                too_large = true;
                return false;
            }
            reply.response.body.append(chunk);
            return true;
        });
    if (too_large) {
        reply.outcome = ServiceReply::Outcome::TooLarge;
        reply.response.body.clear();
        return reply;
    }
    switch (outcome.failure) {
        case HttpOutcome::Failure::None:
            reply.outcome = ServiceReply::Outcome::Complete;
            break;
        case HttpOutcome::Failure::Send:
            reply.outcome = ServiceReply::Outcome::NoAnswer;
            reply.error = outcome.error;
            break;
        case HttpOutcome::Failure::Body:
        case HttpOutcome::Failure::Aborted:
            reply.outcome =
                outcome.head ? ServiceReply::Outcome::BodyUnreadable : ServiceReply::Outcome::NoAnswer;
            reply.error = outcome.error;
            break;
    }
    return reply;
}

}  // namespace vorn::auth

namespace vorn::auth {

Result<nlohmann::json> reply_json(const ServiceReply& reply) {
    if (!reply.complete()) return error(reply.error);
    auto parsed = reply.response.json();
    if (parsed) return parsed;
    // The parser quotes what it read last, which in a token answer can be part of a token or code.
    std::string message = parsed.error();
    if (auto quote = message.find("; last read: "); quote != std::string::npos) message.erase(quote);
    return error(std::move(message));
}

std::string service_url(std::string_view origin, std::string_view path) {
    while (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
    return std::string(origin) + std::string(path);
}

}  // namespace vorn::auth
