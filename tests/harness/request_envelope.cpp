/*
 * Parses a request line with nlohmann's SAX parser into a Request. The id and args members are
 * rebuilt as compact JSON text, cmd must be a string, and id, cmd and args may each appear only
 * once. EnvelopeReader tracks nesting in levels_ and builds the current member's text in text_,
 * handing it to the Request when the member ends. Any failure records the first error and stops
 * the parse, and read_request then appends a usage hint to that error.
 */
#include "request_envelope.h"

#include <vector>

#include <nlohmann/json.hpp>

namespace vorn::harness {
namespace {

using json = nlohmann::json;

std::string json_text(const std::string& text) {
    // Re-quotes a decoded string; replace keeps invalid UTF-8 from throwing.
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Walks the request through the SAX interface (an explicit stack, no recursion) and writes each
// member of the top-level object back out as text, keys in the order and number given.
class EnvelopeReader {
public:
    explicit EnvelopeReader(Request& out) : out_(out) {}

    bool null() { return scalar("null"); }
    bool boolean(bool value) { return scalar(value ? "true" : "false"); }
    bool number_integer(json::number_integer_t value) { return scalar(std::to_string(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(std::to_string(value)); }
    // Writes the number literally as given, so 1.50 stays 1.50 and is not reprinted.
    bool number_float(json::number_float_t, const std::string& literal) { return scalar(literal); }
    bool string(std::string& value) {
        // Only a string directly under the top-level object counts, so a cmd given as a number or
        // object leaves cmd_is_string_ false.
        if (levels_.size() == 1 && member_ == "cmd") cmd_is_string_ = true, out_.cmd = value;
        return scalar(json_text(value));
    }
    // JSON text never yields binary values, so any is rejected.
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open('{'); }
    bool end_object() { return close('}'); }
    bool start_array(std::size_t) {
        // A top-level array is refused here, so the error names the expected shape.
        if (levels_.empty()) return fail("expected an object");
        return open('[');
    }
    bool end_array() { return close(']'); }
    bool key(std::string& name) {
        // A top-level key starts a new member and is not written to text_. Other top-level keys
        // are accepted, and finish_member drops their values.
        if (levels_.size() == 1) {
            if (name == "id" || name == "cmd" || name == "args") {
                // Only the three envelope keys are checked, so {"cmd":"a","cmd":"b"} fails, while
                // a repeated key inside args is kept for the dispatcher.
                for (const auto& seen : seen_) {
                    if (seen == name) return fail("duplicate key `" + name + "`");
                }
                seen_.push_back(name);
            }
            member_ = name;
            text_.clear();
            return true;
        }
        separate();
        text_ += json_text(name) + ":";
        after_key_ = true;  // the value follows the colon without a comma
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return fail("not JSON"); }

    bool cmd_is_string() const { return cmd_is_string_; }

private:
    // levels_[i] is true while the container at depth i+1 still waits for its first element.
    bool open(char bracket) {
        // The outermost brace is never written into text_; only nested containers are.
        if (levels_.empty()) {
            if (bracket != '{') return fail("expected an object");
            levels_.push_back(true);
            return true;
        }
        separate();
        text_ += bracket;
        levels_.push_back(true);
        return true;
    }
    bool close(char bracket) {
        // Closing the outermost object leaves text_ alone; closing a container at depth two ends
        // its member.
        levels_.pop_back();
        if (levels_.empty()) return true;
        text_ += bracket;
        if (levels_.size() == 1) finish_member();
        return true;
    }
    bool scalar(const std::string& literal) {
        if (levels_.empty()) return fail("expected an object");
        separate();
        text_ += literal;
        if (levels_.size() == 1) finish_member();
        return true;
    }
    // For args {"a":1,"b":[2]} the pieces are {, "a":, 1, ,"b":, [, 2, ], }. The key's own call
    // adds the comma, and after_key_ stops a second one before its value.
    void separate() {
        if (levels_.size() < 2) return;
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (!levels_.back()) text_ += ',';
        levels_.back() = false;
    }
    void finish_member() {
        // When id or args is absent, Request keeps its defaults of null and {}.
        if (member_ == "id") out_.id_json = text_;
        if (member_ == "args") out_.args_json = text_;
        text_.clear();
    }
    bool fail(std::string message) {
        // Keeps the first error, so the parse_error that follows a failed callback cannot replace
        // a more specific message.
        if (out_.error.empty()) out_.error = std::move(message);
        return false;
    }

    Request& out_;
    std::vector<bool> levels_;
    std::vector<std::string> seen_;
    std::string member_;
    std::string text_;
    bool cmd_is_string_ = false;
    bool after_key_ = false;
};

}  // namespace

Request read_request(std::string_view text) {
    Request request;
    EnvelopeReader reader(request);
    const bool parsed = json::sax_parse(text, &reader);
    // A failed callback has already set an error. Otherwise, a failed parse or a missing or
    // non-string cmd gets this message.
    if (request.error.empty() && (!parsed || !reader.cmd_is_string())) request.error = "expected a command name";
    if (!request.error.empty()) {
        request.error = "harness: " + request.error + "; send {\"id\": ..., \"cmd\": \"NAME\", \"args\": {...}}";
    }
    return request;
}

}  // namespace vorn::harness
