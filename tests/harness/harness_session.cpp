/*
 * Turns each request line into a dispatcher call and each reply or event into one JSON output
 * line. handle_line counts a call as pending before dispatching it, and the reply callback counts
 * it down under the same mutex, so wait_for_answers returns only once every started call has
 * written its answer line.
 */
#include "harness_session.h"

#include <nlohmann/json.hpp>

#include "request_envelope.h"

namespace vorn::harness {
namespace {

std::string json_quoted(std::string_view text) {
    // Dumps with the replace error handler, so invalid UTF-8 in an error text or event name
    // becomes replacement characters instead of throwing.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string Session::answer_line(const std::string& id_json, const CommandReply& reply) {
    // A successful body is spliced in unquoted as the value, so it must already be JSON text; an
    // error body is quoted as a JSON string.
    if (reply.ok) return "{\"id\":" + id_json + ",\"ok\":true,\"value\":" + reply.body + "}";
    return "{\"id\":" + id_json + ",\"ok\":false,\"error\":" + json_quoted(reply.body) + "}";
}

std::string Session::event_line(std::string_view event, const std::string& payload_json) {
    return "{\"event\":" + json_quoted(event) + ",\"payload\":" + (payload_json.empty() ? "null" : payload_json) + "}";
}

void Session::handle_line(std::string_view line) {
    if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
    Request request = read_request(line);
    if (!request.error.empty()) {
        write_(answer_line(request.id_json, {false, request.error}));
        return;
    }
    {
        // Counting before the call matters because the reply may come at once, even on this
        // thread, and must not take pending_ below zero.
        std::lock_guard lock(mutex_);
        ++pending_;
    }
    commands_.call(std::move(request.cmd), std::move(request.args_json), [this, id_json = request.id_json](CommandReply reply) {
        write_(answer_line(id_json, reply));
        std::lock_guard lock(mutex_);
        if (--pending_ == 0) answered_.notify_all();
    });
}

void Session::wait_for_answers() {
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return pending_ == 0; });
}

}  // namespace vorn::harness
