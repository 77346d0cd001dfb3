/*
 * Turns each text message from the page into one reply or a silent drop. receive checks the
 * sender's URL and parses the JSON envelope. It then sends "invoke" messages to the command
 * handler, and "shell" messages, after a per-window permission check, to run_shell_operation.
 * reply_ok and reply_error build the replies as JSON text, which goes into the outbox. Answers
 * that come later, such as command results or dialog choices, carry the page number taken when the
 * call arrived, so the outbox drops them once a new document has loaded.
 */
#include "shell/core/bridge.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "shell/core/urls.h"

namespace vorn {
namespace {

using nlohmann::json;

// Longest event name, in bytes, that listen and unlisten accept; an empty or longer name gets an
// error reply.
constexpr std::size_t kMaxEventName = 128;

}  // namespace

// Splices value_json in unchanged, so it must already be one JSON value; an empty text stands for
// null. Example: id 7 and "" give {"kind":"reply","id":7,"ok":true,"value":null}.
std::string Bridge::reply_ok(std::int64_t id, std::string_view value_json) {
    std::string out = R"({"kind":"reply","id":)" + std::to_string(id) + R"(,"ok":true,"value":)";
    out += value_json.empty() ? "null" : value_json;
    out += '}';
    return out;
}

std::string Bridge::reply_error(std::int64_t id, std::string_view text) {
    return R"({"kind":"reply","id":)" + std::to_string(id) + R"(,"ok":false,"error":)" + json_quote(text) + "}";
}

void Bridge::receive(std::string_view window_label, std::string_view page_url, std::string_view message) {
    if (!is_app_url(page_url)) {
        std::fprintf(stderr, "vorn: ignored a bridge message from a foreign page\n");
        return;
    }
    json parsed = json::parse(message, nullptr, false);
    // Without an integer id there is nothing to address a reply to, so such messages, and text
    // that is not a JSON object, are dropped unanswered.
    if (!parsed.is_object() || !parsed.contains("id") || !parsed["id"].is_number_integer()) return;
    const std::int64_t id = parsed["id"].get<std::int64_t>();
    // parsed is not const, so operator[] inserts null for a missing key; a missing kind or name
    // therefore fails the string check below and gets the error reply.
    const json& kind = parsed["kind"];
    const json& name = parsed["name"];
    const json& args = parsed.contains("args") ? parsed["args"] : json();
    if (!kind.is_string() || !name.is_string() || !(args.is_string() || args.is_null())) {
        outbox_.push(reply_error(id, "Invalid bridge message"));
        return;
    }
    // Missing or null args count as an empty object.
    std::string args_text = args.is_string() ? args.get<std::string>() : "{}";

    if (kind == "invoke") {
        std::string command = name.get<std::string>();
        if (!commands_.has_command(command)) {
            outbox_.push(reply_error(id, "command " + command + " not found"));
            return;
        }
        // The page number is taken now, not when the result comes back, so a result that arrives
        // after the page was replaced goes nowhere instead of matching a new page's call with the
        // same id.
        commands_.call(std::move(command), std::move(args_text), [this, id, page = outbox_.page()](CommandReply reply) {
            outbox_.push_to(page, reply.ok ? reply_ok(id, reply.body) : reply_error(id, reply.body));
        });
        return;
    }
    if (kind == "shell") {
        const std::string operation = name.get<std::string>();
        if (!permissions_.grants(window_label, operation)) {
            outbox_.push(reply_error(id, not_allowed_text(operation)));
            return;
        }
        run_shell_operation(id, operation, args_text);
        return;
    }
    outbox_.push(reply_error(id, "Invalid bridge message"));
}

void Bridge::run_shell_operation(std::int64_t id, std::string_view operation, std::string_view args_text) {
    // Parsed a second time because the envelope carries args as text, and every operation needs an
    // object.
    json args = json::parse(args_text, nullptr, false);
    if (!args.is_object()) {
        outbox_.push(reply_error(id, "Invalid arguments for " + std::string(operation)));
        return;
    }
    // Paths from the file system may not be valid UTF-8; they are passed on with replacement characters.
    // A dialog may still be open when the page is replaced; its answer then goes nowhere.
    auto answer = [this, id, page = outbox_.page()](const json& value) {
        outbox_.push_to(page, reply_ok(id, value.dump(-1, ' ', false, json::error_handler_t::replace)));
    };

    if (operation == shell_op::kListen || operation == shell_op::kUnlisten) {
        auto event = args.find("event");
        if (event == args.end() || !event->is_string() || event->get_ref<const std::string&>().empty() ||
            event->get_ref<const std::string&>().size() > kMaxEventName) {
            outbox_.push(reply_error(id, "Invalid arguments for " + std::string(operation)));
            return;
        }
        if (operation == shell_op::kListen) {
            events_.listen(event->get<std::string>());
        } else {
            events_.unlisten(event->get<std::string>());
        }
        answer(nullptr);
    } else if (operation == shell_op::kMinimize) {
        host_.minimize();
        answer(nullptr);
    } else if (operation == shell_op::kToggleMaximize) {
        host_.toggle_maximize();
        answer(nullptr);
    } else if (operation == shell_op::kClose) {
        // The reply is queued before the close is started.
        answer(nullptr);
        host_.close();
    } else if (operation == shell_op::kStartDragging) {
        host_.start_dragging();
        answer(nullptr);
    } else if (operation == shell_op::kDialogOpen || operation == shell_op::kDialogSave) {
        auto request = parse_dialog_request(operation == shell_op::kDialogSave, args);
        if (!request) {
            outbox_.push(reply_error(id, request.error()));
            return;
        }
        // Nothing is pushed here: the host calls answer once the dialog closes, with a path, an
        // array of paths or null.
        host_.show_file_dialog(*request, answer);
    } else if (operation == shell_op::kOpenUrl) {
        auto url = args.find("url");
        if (url == args.end() || !url->is_string()) {
            outbox_.push(reply_error(id, "Invalid arguments for " + std::string(operation)));
            return;
        }
        const std::string& text = url->get_ref<const std::string&>();
        Status checked = check_external_url(text);
        // The opener runs only for a URL that passes the check; the page receives the error text
        // of whichever step failed.
        if (checked) checked = opener_.open_url(text);
        if (!checked) {
            outbox_.push(reply_error(id, checked.error()));
            return;
        }
        answer(nullptr);
    } else {
        // Granted but not implemented: refuse rather than pretend.
        outbox_.push(reply_error(id, not_allowed_text(operation)));
    }
}

}  // namespace vorn
