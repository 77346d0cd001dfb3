/*
 * Sends one request through the shared client and sorts the client's outcome into the four reply
 * outcomes, copying the client's error text when the reply is not complete. reply_json turns only
 * complete replies into JSON, and service_url joins an origin and a path.
 */
#include "auth/service_call.h"

#include <algorithm>

namespace vorn::auth {

ServiceReply call_service(const HttpClient& http, const HttpRequest& request, std::size_t max_body) {
    ServiceReply reply;
    HttpRequest capped = request;
    // The smaller cap wins: with a request cap of 1 MiB and max_body of 64 KiB, at most 64 KiB is
    // read.
    capped.max_body = std::min(request.max_body, max_body);
    auto fetched = http.fetch(capped);
    const HttpOutcome& outcome = fetched.outcome;
    // The response is kept whatever the outcome, so callers can still read the status of an answer
    // whose body failed.
    reply.response = std::move(fetched.response);
    // Over-cap is checked before the failure kind, so an oversized body is always TooLarge.
    if (outcome.over_cap) {
        reply.outcome = ServiceReply::Outcome::TooLarge;
        reply.error = outcome.error;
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
        // A failed or aborted body read counts as answered but unreadable when the head arrived,
        // and as no answer when it did not.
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
    return reply.response.json();
}

std::string service_url(std::string_view origin, std::string_view path) {
    while (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
    return std::string(origin) + std::string(path);
}

}  // namespace vorn::auth
