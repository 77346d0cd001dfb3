/*
 * Writes JSON text into a string the caller owns, either compact or indented. `append_json_string`
 * turns any byte string into a valid JSON string literal, and every writer method that emits a
 * value calls `before_value` first to place the comma and line break. `has_items_` is a stack with
 * one flag per open container, recording whether anything has been written into it yet.
 * `after_key_` lets the value that follows a key sit directly after the colon. Callers must
 * balance each begin with its end and follow each key with exactly one value.
 */
#include "model/json_writer.h"

#include <charconv>

#include "base/utf8.h"

namespace vorn {
namespace {

constexpr char kHex[] = "0123456789abcdef";
// The UTF-8 bytes of U+FFFD, written once for each invalid sequence.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes below 0x80 are ASCII and are handled one at a time below. A byte at or above 0x80
        // starts a sequence whose byte count `utf8_step` reports, whether or not the sequence is
        // valid.
        if (c >= 0x80) {
            // The same reading as utf8_lossy: one U+FFFD per maximal bad sequence.
            const Utf8Step step = utf8_step(text, i);
            if (step.valid) {
                out.append(text.substr(i, step.length));
            } else {
                out += kReplacement;
            }
            i += step.length;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0x0f]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
        ++i;
    }
    out.push_back('"');
}

// Indents two spaces per container still open, so the depth must already be updated when this is
// called.
void JsonWriter::newline_indent() {
    out_.push_back('\n');
    out_.append(2 * has_items_.size(), ' ');
}

// A value that follows a key has its separator placed by `key`, so only the flag is cleared here.
// Inside a container a comma comes before every item but the first.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_items_.empty()) return;  // the top-level value
    if (has_items_.back()) out_.push_back(',');
    has_items_.back() = true;
    if (pretty_) newline_indent();
}

void JsonWriter::open(char bracket) {
    before_value();
    out_.push_back(bracket);
    // The new container starts with no items, so its first item gets no comma.
    has_items_.push_back(false);
}

// The flag is read before the pop, and the indent is taken after it, so the closing bracket lines
// up with the parent. For example, a top-level object with members ends with "\n}". An empty
// container closes on the same line, as "{}" or "[]", even in the pretty layout.
void JsonWriter::close(char bracket) {
    const bool had_items = has_items_.back();
    has_items_.pop_back();
    if (pretty_ && had_items) newline_indent();
    out_.push_back(bracket);
}

void JsonWriter::begin_object() {
    open('{');
}
void JsonWriter::end_object() {
    close('}');
}
void JsonWriter::begin_array() {
    open('[');
}
void JsonWriter::end_array() {
    close(']');
}

// The comma and indent go before the key rather than before its value; `after_key_` then keeps
// `before_value` from adding another separator.
void JsonWriter::key(std::string_view name) {
    before_value();
    append_json_string(out_, name);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
    before_value();
    append_json_string(out_, text);
}

void JsonWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
    before_value();
    // 24 bytes is more than the 20 digits of the largest uint64 or the sign and 19 digits of the
    // smallest int64.
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out_.append(buffer, end);
}

void JsonWriter::signed_integer(std::int64_t value) {
    before_value();
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out_.append(buffer, end);
}

void JsonWriter::null() {
    before_value();
    out_ += "null";
}

void JsonWriter::value(const nlohmann::json& value) {
    using nlohmann::json;
    switch (value.type()) {
        case json::value_t::object:
            begin_object();
            for (const auto& [name, member] : value.items()) {
                key(name);
                this->value(member);
            }
            end_object();
            break;
        case json::value_t::array:
            begin_array();
            for (const auto& element : value) this->value(element);
            end_array();
            break;
        case json::value_t::string:
            string(value.get_ref<const std::string&>());
            break;
        case json::value_t::boolean:
            boolean(value.get<bool>());
            break;
        case json::value_t::number_unsigned:
            unsigned_integer(value.get<std::uint64_t>());
            break;
        case json::value_t::number_integer:
            signed_integer(value.get<std::int64_t>());
            break;
        case json::value_t::number_float:
            // No writer method exists for doubles, so the separator is placed by hand before the
            // dumped text.
            before_value();
            out_ += value.dump();  // shortest text that reads back to the same double; null when not finite
            break;
        // Every other type, null included, is written as `null`.
        default:
            null();
            break;
    }
}

}  // namespace vorn
