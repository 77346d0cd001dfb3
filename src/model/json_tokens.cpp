/*
 * Turns JSON into a flat token list and reads values back from it. Text goes through the library's
 * SAX parser into TokenCollector, and an already parsed value is walked by tokenize_value. Both
 * give the same token shapes, so TokenReader and the codecs do not depend on the source.
 * TokenReader keeps a path of keys and indices that every fault it throws carries. read_generic
 * rebuilds a library value from tokens and refuses a key given twice in one object.
 */
#include "model/json_tokens.h"
#include "model/json_io.h"

#include <utility>

namespace vorn::json_detail {
namespace {

using nlohmann::json;

// A signed integer as the token holds it: only a negative one keeps its sign.
void set_signed(Token& t, std::int64_t value) {
    // A non-negative value goes to unsigned_value, so a value built from a signed 5 reads exactly
    // like a parsed 5. Only the negative flag makes read_unsigned reject a value.
    if (value < 0) {
        t.negative = true;
        t.signed_value = value;
    } else {
        t.unsigned_value = static_cast<std::uint64_t>(value);
    }
}

// Each SAX callback appends one token and returns true to keep parsing. A false return, from
// binary or parse_error, stops the parser and makes sax_parse report failure.
class TokenCollector final : public nlohmann::json_sax<json> {
  public:
    std::vector<Token> tokens;
    std::string error;

    bool null() override { return push(TokenKind::null); }
    bool boolean(bool value) override {
        push(TokenKind::boolean);
        tokens.back().boolean = value;
        return true;
    }
    bool number_integer(number_integer_t value) override {
        push(TokenKind::integer);
        set_signed(tokens.back(), value);
        return true;
    }
    bool number_unsigned(number_unsigned_t value) override {
        push(TokenKind::integer);
        tokens.back().unsigned_value = value;
        return true;
    }
    // The literal is kept so a fault can quote the number as written, for example "number `1.5`".
    bool number_float(number_float_t value, const string_t& literal) override {
        push(TokenKind::floating);
        tokens.back().floating = value;
        tokens.back().text = literal;
        return true;
    }
    bool string(string_t& value) override { return push_text(TokenKind::string, value); }
    bool binary(binary_t&) override { return false; }  // not produced by JSON text
    bool start_object(std::size_t) override { return push(TokenKind::begin_object); }
    bool key(string_t& value) override { return push_text(TokenKind::key, value); }
    bool end_object() override { return push(TokenKind::end_object); }
    bool start_array(std::size_t) override { return push(TokenKind::begin_array); }
    bool end_array() override { return push(TokenKind::end_array); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error = json_parse_fault(ex.what());
        return false;
    }

  private:
    bool push(TokenKind kind) {
        tokens.push_back(Token{});
        tokens.back().kind = kind;
        return true;
    }
    bool push_text(TokenKind kind, string_t& value) {
        push(kind);
        tokens.back().text = std::move(value);
        return true;
    }
};

// Describes a token for a fault message. For example, a negative integer -3 gives "integer `-3`".
// Keys, closing tokens and the reader's end sentinel cannot start a value, so they fall to
// "malformed input".
std::string found_text(const Token& t) {
    switch (t.kind) {
        case TokenKind::null:
            return "null";
        case TokenKind::boolean:
            return t.boolean ? "boolean `true`" : "boolean `false`";
        case TokenKind::integer:
            return "integer `" +
                   (t.negative ? std::to_string(t.signed_value) : std::to_string(t.unsigned_value)) + "`";
        case TokenKind::floating:
            return "number `" + t.text + "`";
        case TokenKind::string:
            // The content is left out: it may be a secret.
            return "a string";
        case TokenKind::begin_array:
            return "an array";
        case TokenKind::begin_object:
            return "an object";
        default:
            return "malformed input";
    }
}

}  // namespace

// Refuses a byte-order mark first. It then parses in strict mode, which rejects anything after the
// one value, with comments treated as errors.
std::vector<Token> tokenize_text(std::string_view text) {
    // The parser would skip a UTF-8 byte-order mark as if it were white space; the rules refuse it.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        throw ReadFault("a byte-order mark is not allowed at the start of the document");
    }
    TokenCollector collector;
    const bool ok = json::sax_parse(text.begin(), text.end(), &collector, json::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
    // A failure that left no parser message still throws, as "malformed JSON".
    if (!ok) throw ReadFault(collector.error.empty() ? "malformed JSON" : collector.error);
    return std::move(collector.tokens);
}

// Gives the same token shapes the collector would give, in the value's own iteration order. A key
// token comes before each object member's value.
std::vector<Token> tokenize_value(const json& value) {
    std::vector<Token> tokens;
    auto push = [&tokens](TokenKind kind) -> Token& {
        tokens.push_back(Token{});
        tokens.back().kind = kind;
        return tokens.back();
    };
    // Iterative walk, so that a deeply nested argument cannot exhaust the stack.
    struct Frame {
        const json* container;
        json::const_iterator next;
    };
    std::vector<Frame> stack;
    const json* current = &value;
    for (;;) {
        if (current != nullptr) {
            switch (current->type()) {
                case json::value_t::null:
                case json::value_t::discarded:
                case json::value_t::binary:  // never produced by parsing JSON text
                    push(TokenKind::null);
                    break;
                case json::value_t::boolean:
                    push(TokenKind::boolean).boolean = current->get<bool>();
                    break;
                case json::value_t::number_integer:
                    // set_signed moves a non-negative signed value to unsigned_value, matching
                    // what parsed text produces.
                    set_signed(push(TokenKind::integer), current->get<std::int64_t>());
                    break;
                case json::value_t::number_unsigned:
                    push(TokenKind::integer).unsigned_value = current->get<std::uint64_t>();
                    break;
                case json::value_t::number_float: {
                    Token& t = push(TokenKind::floating);
                    t.floating = current->get<double>();
                    // dump() supplies printed text for fault messages. It can differ from how the
                    // argument was first written, since only the parsed number remains.
                    t.text = current->dump();
                    break;
                }
                case json::value_t::string:
                    push(TokenKind::string).text = current->get_ref<const std::string&>();
                    break;
                case json::value_t::object:
                    push(TokenKind::begin_object);
                    // The frame records where to resume in this container, so its children are
                    // visited on later loop turns instead of by recursion.
                    stack.push_back({current, current->cbegin()});
                    break;
                case json::value_t::array:
                    push(TokenKind::begin_array);
                    stack.push_back({current, current->cbegin()});
                    break;
            }
            // Clearing current sends the loop to the stack, which either picks the next child or
            // closes a container.
            current = nullptr;
        }
        if (stack.empty()) break;
        Frame& top = stack.back();
        // At the end of a container the closing token is emitted and the frame dropped. For
        // example, [] yields begin_array and then end_array.
        if (top.next == top.container->cend()) {
            push(top.container->is_object() ? TokenKind::end_object : TokenKind::end_array);
            stack.pop_back();
            continue;
        }
        if (top.container->is_object()) push(TokenKind::key).text = top.next.key();
        current = &*top.next;
        ++top.next;
    }
    return tokens;
}

TokenReader::TokenReader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {
    // A sentinel keeps peek() valid past the end of a truncated token list.
    tokens_.push_back(Token{});
    tokens_.back().kind = TokenKind::end_array;
}

// Consumes one whole value. A scalar leaves depth at 0 and stops after one token. For {"a":[1]},
// depth rises to 2 and the loop runs until the matching end_object brings it back to 0. The pos_
// check stops at the end of the list.
void TokenReader::skip_value() {
    std::size_t depth = 0;
    do {
        switch (take().kind) {
            case TokenKind::begin_object:
            case TokenKind::begin_array:
                ++depth;
                break;
            case TokenKind::end_object:
            case TokenKind::end_array:
                --depth;
                break;
            default:
                break;
        }
    } while (depth > 0 && pos_ < tokens_.size());
}

void TokenReader::push_key(std::string_view key) {
    // The first key gets no dot, so steps join as in "[2].capes[0]" or "settings.theme".
    path_.push_back(path_.empty() ? std::string(key) : "." + std::string(key));
}

void TokenReader::push_index(std::size_t index) {
    path_.push_back("[" + std::to_string(index) + "]");
}

// Map keys appear quoted in brackets, as ["mods"], which sets them apart from field keys in the
// path.
void TokenReader::push_map_key(std::string_view key) {
    std::string step = "[\"";
    step += key;
    step += "\"]";
    path_.push_back(std::move(step));
}

// Joins the steps with no separator, since each step carries its own, and puts the path before the
// message. At the root only the message is thrown.
void TokenReader::fail(const std::string& message) const {
    std::string where;
    for (const auto& step : path_) where += step;
    throw ReadFault(where.empty() ? message : where + ": " + message);
}

void TokenReader::type_fault(const Token& found, std::string_view expected) const {
    fail("invalid type: " + found_text(found) + ", expected " + std::string(expected));
}

void TokenReader::value_fault(const Token& found, std::string_view expected) const {
    fail("invalid value: " + found_text(found) + ", expected " + std::string(expected));
}

std::string TokenReader::read_string() {
    const Token& t = take();
    if (t.kind != TokenKind::string) type_fault(t, "a string");
    return t.text;
}

bool TokenReader::read_boolean() {
    const Token& t = take();
    if (t.kind != TokenKind::boolean) type_fault(t, "a boolean");
    return t.boolean;
}

std::uint64_t TokenReader::read_unsigned(std::uint64_t max, std::string_view expected) {
    const Token& t = take();
    if (t.kind != TokenKind::integer) type_fault(t, expected);
    // A negative integer fails as a value, not a type. For a 32-bit field, -1 gives "invalid
    // value: integer `-1`, expected an unsigned 32-bit integer", and 4294967296 fails the same way
    // by exceeding max.
    if (t.negative || t.unsigned_value > max) value_fault(t, expected);
    return t.unsigned_value;
}

// Consumes exactly one value starting at the reader's position.
json read_generic(TokenReader& reader) {
    // Iterative, like the tokeniser.
    json root;
    std::vector<json*> stack;
    std::vector<std::string> pending_keys;
    // Puts a value under the innermost open container and returns where it landed, so that a new
    // container can become the next parent. An array appends the value; an object pairs it with
    // the key pushed just before.
    auto place = [&](json value) -> json* {
        if (stack.empty()) {
            root = std::move(value);
            return &root;
        }
        json& parent = *stack.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        std::string key = std::move(pending_keys.back());
        pending_keys.pop_back();
        // emplace leaves an existing key in place and reports it, so {"a":1,"a":2} fails as a
        // duplicate instead of keeping 2.
        auto [it, inserted] = parent.get_ref<json::object_t&>().emplace(std::move(key), std::move(value));
        if (!inserted) reader.fail("duplicate key `" + it->first + "`");
        return &it->second;
    };
    do {
        const Token& t = reader.take();
        switch (t.kind) {
            case TokenKind::null:
                place(nullptr);
                break;
            case TokenKind::boolean:
                place(t.boolean);
                break;
            case TokenKind::integer:
                if (t.negative) {
                    place(t.signed_value);
                } else {
                    place(t.unsigned_value);
                }
                break;
            case TokenKind::floating:
                place(t.floating);
                break;
            case TokenKind::string:
                place(t.text);
                break;
            case TokenKind::key:
                pending_keys.push_back(t.text);
                break;
            case TokenKind::begin_object:
                stack.push_back(place(json::object()));
                break;
            case TokenKind::begin_array:
                stack.push_back(place(json::array()));
                break;
            case TokenKind::end_object:
            case TokenKind::end_array:
                stack.pop_back();
                break;
        }
    } while (!stack.empty());
    return root;
}

}  // namespace vorn::json_detail
